#!/usr/bin/env bash
# The labelled pictures of docs/ can still be made from the game's own screens: the
# scripted games still end on the screens they label, every label's arrow still points at
# what it names (docs/make-pictures.sh checks the colour under each), and the pictures come
# out whole. Whether the committed ones are the same bytes is said, not failed: another
# ImageMagick or font version draws the labels otherwise.
#
# usage: tests/e2e/docs_pictures.sh PATH_TO_TARVEN   (tarven-picture is built beside it)
set -uo pipefail
bin="${1:?usage: docs_pictures.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
docs="$here/../../docs"
fail() {
  echo "docs_pictures: FAIL: $*" >&2
  exit 1
}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

"$docs/make-pictures.sh" "$(dirname "$bin")" "$tmp" || fail "docs/make-pictures.sh could not make the pictures"
for name in shop-explained battle-explained; do
  size="$(identify -format '%wx%h' "$tmp/$name.png" 2>/dev/null)" || fail "$name.png is no picture"
  [ "$size" = 1280x960 ] || fail "$name.png is $size, not the screenshot's 1280x960"
  if cmp -s "$tmp/$name.png" "$docs/$name.png"; then
    echo "  docs/$name.png is what the script makes"
  else
    echo "  note: docs/$name.png differs from what the script makes here; docs/make-pictures.sh BUILD_DIR makes it anew"
  fi
done
echo "docs_pictures: all checks passed"
