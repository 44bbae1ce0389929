#!/usr/bin/env bash
# The Debian package: made with cpack from a release build, installed with dpkg, the
# installed program asked its version, and removed again.
#
# usage: tests/e2e/package.sh [ANY]   (the argument, the test build's binary, is unused)
# Installing needs root (or sudo without a password); elsewhere the test is skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo)
else
  echo "package: skipped: installing a package needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' tarven 2>/dev/null | grep -q 'install ok installed'; then
  echo "package: skipped: a tarven package is installed already, and is left alone"
  exit 0
fi

build=build/package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVEN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tarven -j "$(nproc)" >/dev/null
rm -f "$build"/tarven_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tarven_*_amd64.deb 2>/dev/null || ls "$build"/tarven_*.deb)
echo "package: made $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libsdl2*) echo "package: depends on $depends" ;;
  *) echo "package: FAIL: its dependencies miss SDL: '$depends'" >&2; exit 1 ;;
esac

remove() { "${as_root[@]}" dpkg -r tarven >/dev/null 2>&1 || true; }
trap remove EXIT
"${as_root[@]}" dpkg -i "$deb" >/dev/null
for file in /usr/bin/tarven /usr/share/applications/tarven.desktop /usr/share/icons/hicolor/64x64/apps/tarven.png; do
  [ -f "$file" ] || { echo "package: FAIL: $file is not installed" >&2; exit 1; }
done
version=$(/usr/bin/tarven --version)
[ "$version" = "tarven $(sed -n 's/^project(Tarven VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  { echo "package: FAIL: the installed tarven --version says '$version'" >&2; exit 1; }
echo "package: installed, /usr/bin/tarven --version says '$version'"
remove
trap - EXIT
[ ! -e /usr/bin/tarven ] || { echo "package: FAIL: /usr/bin/tarven is still there after removing" >&2; exit 1; }
echo "package: removed again; all checks passed"
