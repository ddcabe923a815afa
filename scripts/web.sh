#!/usr/bin/env bash
# Builds the program for the browser and serves it on 127.0.0.1 (the address is printed).
#
#   bash scripts/web.sh                 # build, then serve on http://127.0.0.1:8080/
#   bash scripts/web.sh --build-only    # build only (build/web/bin)
#   bash scripts/web.sh --port 9000 --host 0.0.0.0
#
# Uses Debian's Emscripten and the libraries of Debian's source packages, built once into
# $QDJ_WEB_CACHE (default ~/.cache/quorvix-dj-web) by scripts/web-deps.sh; the loops come from
# the host build (build/release, made first when missing).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
serve=1
serve_args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build-only) serve=0 ;;
        --port | --host) serve_args+=("$1" "$2"); shift ;;
        *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

bash "$root/scripts/setup.sh" web
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$root
fi

started=$(date +%s)
host_assets=$root/build/release/assets
if [ ! -d "$host_assets/audio" ]; then
    echo "web.sh: building the host program first (it makes the loops)"
    bash "$root/scripts/build.sh" Release "${launcher[@]}"
fi
prefix=$(bash "$root/scripts/web-deps.sh")
emcmake cmake -S "$root" -B "$root/build/web" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DQDJ_WEB_PREFIX="$prefix" -DQDJ_WEB_HOST_ASSETS="$host_assets" >/dev/null
cmake --build "$root/build/web" -j "${QDJ_WEB_JOBS:-8}"
echo "web.sh: built in $(($(date +%s) - started)) s: $root/build/web/bin"

[ $serve = 1 ] || exit 0
exec python3 "$root/scripts/web-serve.py" "$root/build/web/bin" "${serve_args[@]}"
