#!/usr/bin/env bash
# The Debian package: made with cpack from a release build, installed with dpkg, the
# installed programs asked their version, the relay's systemd unit read, and all removed
# again.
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
cmake --build "$build" --target tarven tarven-relay -j "$(nproc)" >/dev/null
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
unit=/usr/lib/systemd/system/tarven-relay.service
for file in /usr/bin/tarven /usr/bin/tarven-relay "$unit" /usr/share/applications/tarven.desktop \
  /usr/share/icons/hicolor/64x64/apps/tarven.png; do
  [ -f "$file" ] || { echo "package: FAIL: $file is not installed" >&2; exit 1; }
done
version=$(/usr/bin/tarven --version)
[ "$version" = "tarven $(sed -n 's/^project(Tarven VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  { echo "package: FAIL: the installed tarven --version says '$version'" >&2; exit 1; }
echo "package: installed, /usr/bin/tarven --version says '$version'"
relay_version=$(/usr/bin/tarven-relay --version)
[ "$relay_version" = "tarven-relay ${version#tarven }" ] ||
  { echo "package: FAIL: the installed tarven-relay --version says '$relay_version'" >&2; exit 1; }
# The relay's unit: its own user, made for the run; restarted when it fails; the program
# installed; and nothing that starts it until someone enables it.
for line in "DynamicUser=yes" "Restart=on-failure" "ExecStart=/usr/bin/tarven-relay" "WantedBy=multi-user.target"; do
  grep -q "^$line" "$unit" || { echo "package: FAIL: $unit has no line '$line'" >&2; exit 1; }
done
if ls /etc/systemd/system/*.wants/tarven-relay.service >/dev/null 2>&1; then
  echo "package: FAIL: installing enabled tarven-relay.service" >&2
  exit 1
fi
if dpkg-deb -I "$deb" | grep -qE '^ +(postinst|prerm|postrm|preinst) '; then
  echo "package: FAIL: the package has maintainer scripts, which could enable or start the relay" >&2
  exit 1
fi
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify "$unit" || { echo "package: FAIL: systemd-analyze finds fault with $unit" >&2; exit 1; }
fi
echo "package: $relay_version and its unit are installed, the unit not enabled"
remove
trap - EXIT
for file in /usr/bin/tarven /usr/bin/tarven-relay "$unit"; do
  [ ! -e "$file" ] || { echo "package: FAIL: $file is still there after removing" >&2; exit 1; }
done
echo "package: removed again; all checks passed"
