#!/usr/bin/env bash
# Builds the Debian package: a Release build installed under /usr, packed by CPack.
#   scripts/package.sh            -> build/package/quorvix-dj_<version>_<arch>.deb
# Install it with: sudo apt-get install ./build/package/quorvix-dj_*.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir="$root/build/package"
jobs=${JOBS:-6}
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$dir" -j "$jobs" --target quorvix-dj app_icons man_page loops interface_sound_files
(cd "$dir" && cpack -G DEB)
deb=$(ls "$dir"/quorvix-dj_*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb --field "$deb" Package Version Architecture Depends Installed-Size
