#!/usr/bin/env bash
# Installs every Debian package the project needs that is not installed yet.
# Idempotent: does nothing when everything is there.
#   setup.sh        the desktop build's packages (packages.txt)
#   setup.sh web    the browser build's (packages-web.txt), and Debian's source archive, whose
#                   packages the browser build's libraries are built from
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list=$here/packages.txt
[ "${1:-}" = web ] && list=$here/packages-web.txt
mapfile -t wanted < <(grep -v '^\s*#' "$list" | sed '/^\s*$/d')

missing=()
for entry in "${wanted[@]}"; do
    read -r pkg command <<<"$entry"
    if [ -n "${command:-}" ] && command -v "$command" >/dev/null; then continue; fi
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done

# Source packages: the browser build needs deb-src lines for Debian's own archive.
sources=/etc/apt/sources.list.d/quorvix-dj-debian-src.sources
if [ "${1:-}" = web ] && ! apt-get source --print-uris zlib >/dev/null 2>&1; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: Debian's source archive is not set up; as root, add deb-src lines (see $0)" >&2
        exit 1
    fi
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    cat >"$sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    echo "setup: added Debian's source archive ($sources)"
    apt-get update
fi
if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all ${#wanted[@]} packages of $(basename "$list") are installed"
    exit 0
fi

cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: run this as root, then try again:" >&2
    echo "    sudo sh -c '$cmd'" >&2
    exit 1
fi
echo "setup: installing ${missing[*]}"
sh -c "$cmd"
