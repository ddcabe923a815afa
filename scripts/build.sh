#!/usr/bin/env bash
# Configures and builds one build type into build/<type> (default Release).
# Usage: scripts/build.sh [Release|Debug|Asan|Tsan] [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
type=${1:-Release}
shift || true
dir="$root/build/$(echo "$type" | tr '[:upper:]' '[:lower:]')"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
