#!/usr/bin/env bash
# A part of a recorded game as an animated GIF: its frames, size, colours and timing as
# ImageMagick's identify reads them, and the command lines it refuses.
#
# usage: tests/e2e/gif.sh PATH_TO_TARVEN
set -uo pipefail
bin="${1:?usage: gif.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
game="$here/../replay/computer-game.tarven"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "gif: FAIL: $*" >&2; exit 1; }

# clip OUT ARGS...: writes the clip; prints the program's line.
clip() {
  local out="$1"; shift
  DISPLAY='' timeout 120 "$bin" --play "$game" --headless --gif "$out" "$@" 2>&1 || fail "--gif $*: status $?"
}

echo "ten seconds of the battle at 640x480: every frame on that canvas, its own 256 colours, at the game's pace"
line="$(clip "$tmp/battle.gif" --from 0:30 --to 0:40)"
echo "  $line"
[[ "$line" =~ ^gif:\ .*,\ 640x480,\ ([0-9]+)\ frames,\ ([0-9.]+)\ s,\ ([0-9]+)\ bytes$ ]] || fail "it said '$line'"
frames="${BASH_REMATCH[1]}" seconds="${BASH_REMATCH[2]}" bytes="${BASH_REMATCH[3]}"
[ "$bytes" = "$(stat -c %s "$tmp/battle.gif")" ] || fail "it said $bytes bytes, the file has $(stat -c %s "$tmp/battle.gif")"
((bytes < 1000000)) || fail "ten seconds of the battle take $bytes bytes"
identify -format '%g %k %T\n' "$tmp/battle.gif" >"$tmp/frames" || fail "identify cannot read it"
[ "$(wc -l <"$tmp/frames")" = "$frames" ] || fail "identify reads $(wc -l <"$tmp/frames") frames, not $frames"
((frames > 100)) || fail "only $frames frames"
awk '$1 !~ /^640x480\+/ { exit 1 }' "$tmp/frames" || fail "a frame is not on the 640x480 canvas: $(grep -v '^640x480+' "$tmp/frames" | head -1)"
# A frame's colours: its own table of the game's 256 (identify counts those its pixels use).
awk '$2 > 256 { exit 1 }' "$tmp/frames" || fail "a frame has more than 256 colours"
[ "$(identify -format '%k\n' "$tmp/battle.gif[0]")" -ge 16 ] || fail "the first frame has few colours"
# Each frame lasts 2 cs or more, and together they last as long as the clip.
awk '$3 < 2 { exit 1 }' "$tmp/frames" || fail "a frame shorter than 2 cs: $(awk '$3 < 2' "$tmp/frames" | head -1)"
total="$(awk '{ t += $3 } END { print t }' "$tmp/frames")"
awk -v t="$total" -v s="$seconds" 'BEGIN { exit !(t >= s * 100 - 3 && t <= s * 100 + 3) }' ||
  fail "the frames last $total cs, the clip $seconds s"
echo "  $frames frames, $total cs, $bytes bytes"

echo "--gif-scale 1 is 320x240; a whole kept game from its start to its end"
line="$(clip "$tmp/small.gif" --from 0:30 --to 0:32 --gif-scale 1)"
[ "$(identify -format '%W x %H\n' "$tmp/small.gif" | sort -u)" = "320 x 240" ] || fail "--gif-scale 1: $(identify -format '%W x %H\n' "$tmp/small.gif" | sort -u)"
line="$(DISPLAY='' timeout 60 "$bin" --play "$here/../replays/whole-game-banner.tarven" --headless --gif "$tmp/whole.gif" 2>&1)" ||
  fail "a whole kept game: $line"
[[ "$line" =~ ,\ 640x480,\ [0-9]+\ frames, ]] || fail "a whole kept game: '$line'"

echo "what it refuses"
for args in "--gif $tmp/x.gif" "--headless --from 0:10" "--headless --gif $tmp/x.gif --from 0:70" \
            "--headless --gif $tmp/x.gif --gif-scale 9" "--headless --gif $tmp/x.gif --from 0:20 --to 0:10"; do
  # shellcheck disable=SC2086
  out="$(DISPLAY='' timeout 20 "$bin" --play "$game" $args 2>&1)"
  [ "$?" = 2 ] || fail "'$args' was not refused with status 2: $out"
done
out="$(DISPLAY='' timeout 20 "$bin" --play "$game" --headless --gif "$tmp/no/such/folder/x.gif" 2>&1)"
[ "$?" = 1 ] && [[ "$out" == "tarven: cannot write $tmp/no/such/folder/x.gif"* ]] || fail "an unwritable file: $out"
echo "gif: all passed"
