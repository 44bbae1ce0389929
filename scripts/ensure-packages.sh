#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet, with
# one line that names them (apt's own output only when it fails). As root it runs apt-get
# itself, otherwise through sudo; when neither can, it prints the exact install lines, for
# a root shell and through sudo, and fails.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  runner=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  runner=(sudo)
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them in a root shell:  $install_line" >&2
  echo "or through sudo:               sudo sh -c '$install_line'" >&2
  exit 1
fi

echo "Installing the Debian packages it needs: ${missing[*]} ..." >&2
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Another install running (a second script, the system's own updates) is waited for, not failed on.
lock=(-o DPkg::Lock::Timeout=600)
if ! { "${runner[@]}" apt-get "${lock[@]}" update -qq &&
  "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "Installing ${missing[*]} failed (apt's output above)" >&2
  exit 1
fi
