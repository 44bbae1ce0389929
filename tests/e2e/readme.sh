#!/usr/bin/env bash
# The README's first steps, as a new player takes them on a fresh clone: a copy of the
# tree's files (what git holds, and what it would add), with no build folder. The commands
# of the README's marked block run there one after another, as written: its install step
# into a home of its own, whose advice about PATH is followed as the README says (the
# line it gives added to ~/.bashrc, each later command in a new shell); each `tarven …`
# command then again as `./play.sh …`, which must print the same and say nothing before
# it, everything being built. `./install.sh --prefix DIR` and a wrong option are checked
# too. Nothing outside the test's temporary folder is installed. The clone builds the game
# itself, as a user's does: a step that builds too little fails here.
#
# usage: tests/e2e/readme.sh PATH_TO_TARVEN   (the test build's program, whose version the
# clone's must have)
set -uo pipefail
bin="${1:?usage: readme.sh PATH_TO_TARVEN}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"

fail() {
  echo "readme: FAIL: $*" >&2
  exit 1
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
clone="$tmp/clone"
mkdir -p "$clone" "$tmp/home"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$clone" -xf - || fail "could not copy the tree"
else
  (cd "$source_dir" && tar --exclude='./build*' --exclude=node_modules -cf - .) | tar -C "$clone" -xf - ||
    fail "could not copy the tree"
fi

# A new user's environment: its own home, a PATH of the system's folders alone.
export HOME="$tmp/home"
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_PICTURES_DIR TARVEN_BUILD_DIR

# The block after the README's "first steps" mark, a command a line.
mapfile -t commands < <(awk '/<!-- first steps/ { mark = 1; next }
  mark && /^```/ { if (inside) exit; inside = 1; next }
  inside && NF' "$clone/README.md")
[ ${#commands[@]} -ge 2 ] || fail "no block of first steps in the README (after its '<!-- first steps' mark)"
case "${commands[0]}" in ./install.sh*) ;; *) fail "the first step is not the install step: ${commands[0]}" ;; esac

# run LINE: the line in a new shell in the clone, as a reader types it in a new terminal.
run() {
  printf '%s\n' "$1" >"$tmp/command"
  (cd "$clone" && bash -c '[ -f ~/.bashrc ] && . ~/.bashrc; . "$1"' run "$tmp/command") \
    >"$tmp/out" 2>"$tmp/err"
}

installed=0
for line in "${commands[@]}"; do
  echo "\$ $line"
  run "$line"
  status=$?
  if [ "$installed" = 0 ]; then
    [ "$status" = 0 ] || { cat "$tmp/out" "$tmp/err" >&2; fail "the install step ended with status $status"; }
    installed=1
    grep -q "^tarven is installed: $HOME/.local/bin/tarven" "$tmp/out" ||
      { cat "$tmp/out" >&2; fail "the install step does not say it put tarven into ~/.local/bin"; }
    advice="$(grep '^  export PATH=' "$tmp/out")" ||
      { cat "$tmp/out" >&2; fail "\$HOME/.local/bin is not on PATH, and the install step does not say what to add"; }
    echo "$advice" >>"$HOME/.bashrc"
    echo "  installed, and the line it gives is in ~/.bashrc:$advice"
    continue
  fi
  [ "$status" = 0 ] || { cat "$tmp/out" "$tmp/err" >&2; fail "'$line' ended with status $status"; }
  [ ! -s "$tmp/err" ] || { cat "$tmp/err" >&2; fail "'$line' wrote to stderr"; }
  [ -s "$tmp/out" ] || fail "'$line' printed nothing"
  sed 's/^/  /' "$tmp/out"
  case "$line" in
    tarven\ *)
      [ "$(cd "$clone" && bash -c '. ~/.bashrc; command -v tarven')" = "$HOME/.local/bin/tarven" ] ||
        fail "the tarven on PATH is not the installed one"
      cp "$tmp/out" "$tmp/installed-out"
      run "./play.sh${line#tarven}" || { cat "$tmp/err" >&2; fail "'./play.sh${line#tarven}' failed"; }
      [ ! -s "$tmp/err" ] || { cat "$tmp/err" >&2; fail "'./play.sh${line#tarven}' said something, all being built"; }
      cmp -s "$tmp/out" "$tmp/installed-out" || fail "'./play.sh${line#tarven}' printed otherwise than '$line'"
      echo "  ./play.sh${line#tarven}: the same, and nothing before it"
      ;;
  esac
done
for file in share/applications/tarven.desktop share/icons/hicolor/64x64/apps/tarven.png; do
  [ -f "$HOME/.local/$file" ] || fail "the install step put no $file into ~/.local"
done

echo "./install.sh --prefix DIR, and a wrong option"
(cd "$clone" && ./install.sh --prefix "$tmp/opt") >"$tmp/out" 2>&1 || { cat "$tmp/out" >&2; fail "--prefix failed"; }
grep -qx "  export PATH=\"$tmp/opt/bin:\$PATH\"" "$tmp/out" || { cat "$tmp/out" >&2; fail "--prefix: no PATH line for $tmp/opt/bin"; }
[ "$("$tmp/opt/bin/tarven" --version)" = "$("$bin" --version)" ] || fail "the tarven installed under --prefix does not run"
(cd "$clone" && PATH="$tmp/opt/bin:$PATH" ./install.sh --prefix "$tmp/opt") >"$tmp/out" 2>&1 || fail "--prefix again failed"
grep -q "export PATH" "$tmp/out" && { cat "$tmp/out" >&2; fail "a folder on PATH had the PATH line all the same"; }
(cd "$clone" && ./install.sh --bogus) >/dev/null 2>"$tmp/err"
status=$?
if [ "$status" != 2 ] || ! grep -q "unknown option '--bogus'" "$tmp/err"; then
  fail "a wrong option: status $status, '$(cat "$tmp/err")'"
fi
echo "  --prefix installs there and names its bin folder for PATH; a wrong option is status 2"

echo "readme: all checks passed"
