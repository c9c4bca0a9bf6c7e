#!/usr/bin/env bash
# Installs those of the Debian packages named that are not installed yet:
# directly when run as root, through sudo otherwise. The package lists are
# fetched once, and only when something is missing, so a machine that already
# has everything is left as it is and needs no network.
#
#   tools/install-packages.sh PACKAGE...
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

# A fresh image run as root often has no sudo, and needs none.
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "install-packages: ${missing[*]} must be installed, as root or with sudo, and sudo is missing" >&2
  exit 1
fi
echo "install-packages: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
