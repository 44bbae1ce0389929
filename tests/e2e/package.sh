#!/usr/bin/env bash
# The Debian packages: the game's (tarven) and the relay's (tarven-relay, with the web build
# it serves), made with cpack from a release build; what each holds and needs; the relay's
# unit, installed under a prefix of its own and by the package, naming the program where
# it is; both installed with dpkg, their programs asked their version, the packaged relay
# serving the packaged page; and all removed again.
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
for package in tarven tarven-relay; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "package: skipped: a $package package is installed already, and is left alone"
    exit 0
  fi
done
fail() { echo "package: FAIL: $*" >&2; exit 1; }

./web.sh build >/dev/null
build=build/package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVEN_BUILD_TESTS=OFF -DTARVEN_WEB_BUILD="$PWD/build/web" >/dev/null
cmake --build "$build" --target tarven tarven-relay -j "$(nproc)" >/dev/null
rm -f "$build"/tarven*.deb
said=$(cd "$build" && cpack -G DEB 2>&1) || fail "cpack: $said"
version=$(sed -n 's/^project(Tarven VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
game_deb="$build/tarven_${version}_amd64.deb"
relay_deb="$build/tarven-relay_${version}_amd64.deb"
for deb in "$game_deb" "$relay_deb"; do [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$build"/*.deb)"; done
echo "package: made $(basename "$game_deb") and $(basename "$relay_deb")"

# What each holds, and what each needs: a server's relay no SDL.
files() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\.||' | grep -v '/$'; }
game_files=$(files "$game_deb")
relay_files=$(files "$relay_deb")
for file in /usr/bin/tarven /usr/share/applications/tarven.desktop /usr/share/icons/hicolor/64x64/apps/tarven.png; do
  grep -qx "$file" <<<"$game_files" || fail "tarven holds no $file"
done
grep -q relay <<<"$game_files" && fail "tarven holds the relay's files: $(grep relay <<<"$game_files")"
web=/usr/share/tarven-relay/web
unit=/usr/lib/systemd/system/tarven-relay.service
for file in /usr/bin/tarven-relay "$unit" "${unit%.service}@.service" "$web/index.html" "$web/tarven.js" "$web/tarven.wasm"; do
  grep -qx "$file" <<<"$relay_files" || fail "tarven-relay holds no $file"
done
grep -qx /usr/bin/tarven <<<"$relay_files" && fail "tarven-relay holds the game"
game_depends=$(dpkg-deb -f "$game_deb" Depends)
relay_depends=$(dpkg-deb -f "$relay_deb" Depends)
case "$game_depends" in *libsdl2*) ;; *) fail "tarven's dependencies miss SDL: '$game_depends'" ;; esac
case "$relay_depends" in *libsdl2* | *libenet* | *libpng*) fail "tarven-relay needs the game's libraries: '$relay_depends'" ;; esac
echo "package: tarven needs $game_depends"
echo "package: tarven-relay needs $relay_depends"

# The unit names the program under whatever prefix it is installed.
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component relay >/dev/null
grep -qx "ExecStart=$prefix/bin/tarven-relay --key \${STATE_DIRECTORY}/seat.key --web $prefix/share/tarven-relay/web \$TARVEN_RELAY_OPTIONS" \
  "$prefix/lib/systemd/system/tarven-relay.service" ||
  fail "the unit installed under a prefix says $(grep ExecStart "$prefix/lib/systemd/system/tarven-relay.service")"
verify() {
  command -v systemd-analyze >/dev/null || return 0
  systemd-analyze verify "$1" || fail "systemd-analyze finds fault with $1"
}
verify "$prefix/lib/systemd/system/tarven-relay.service"
echo "package: the unit installed under a prefix names its program there"

remove() { "${as_root[@]}" dpkg -r tarven tarven-relay >/dev/null 2>&1 || true; rm -rf "$prefix"; }
trap remove EXIT
"${as_root[@]}" dpkg -i "$game_deb" "$relay_deb" >/dev/null
told=$(/usr/bin/tarven --version)
[ "$told" = "tarven $version" ] || fail "the installed tarven --version says '$told'"
told=$(/usr/bin/tarven-relay --version)
[ "$told" = "tarven-relay $version" ] || fail "the installed tarven-relay --version says '$told'"
echo "package: installed, tarven and tarven-relay say version $version"
# The relay's unit: its own user, made for the run; restarted when it fails; the program
# installed, serving the page installed; and nothing that starts it until someone enables it.
for line in "DynamicUser=yes" "Restart=on-failure" "ExecStart=/usr/bin/tarven-relay --key \${STATE_DIRECTORY}/seat.key --web $web \$TARVEN_RELAY_OPTIONS" \
  "WantedBy=multi-user.target"; do
  grep -qx "$line" "$unit" || fail "$unit has no line '$line'"
done
if ls /etc/systemd/system/*.wants/tarven-relay.service >/dev/null 2>&1; then
  fail "installing enabled tarven-relay.service"
fi
for deb in "$game_deb" "$relay_deb"; do
  if dpkg-deb -I "$deb" | grep -qE '^ +(postinst|prerm|postrm|preinst) '; then
    fail "$(basename "$deb") has maintainer scripts, which could enable or start the relay"
  fi
done
verify "$unit"
verify "${unit%.service}@.service"
# The unit's command, on a free port of loopback: the page answers.
python3 - "$web" <<'EOF' || fail "the installed relay does not serve the installed page"
import subprocess, sys, urllib.request
relay = subprocess.Popen(["/usr/bin/tarven-relay", "--web", sys.argv[1], "--bind", "127.0.0.1", "--port", "0", "--quiet"],
                         stdout=subprocess.PIPE, text=True)
try:
    line = relay.stdout.readline().strip()
    if not line.startswith("listening on "):
        sys.exit(f"the relay said '{line}'")
    with urllib.request.urlopen(f"http://{line.removeprefix('listening on ')}/", timeout=10) as page:
        if page.status != 200 or b"tarven" not in page.read().lower():
            sys.exit(f"/ answered {page.status}")
finally:
    relay.terminate()
    relay.wait(timeout=10)
EOF
echo "package: the unit is installed and not enabled; the installed relay serves the installed page"
remove
trap - EXIT
for file in /usr/bin/tarven /usr/bin/tarven-relay "$unit" "$web"; do
  [ ! -e "$file" ] || fail "$file is still there after removing"
done
echo "package: removed again; all checks passed"
