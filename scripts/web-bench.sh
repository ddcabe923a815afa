#!/usr/bin/env bash
# The mix's speed in the browser build (under Node.js) beside the desktop build's, on this
# machine in the same run: the play screen's full load (bench/audio/MixSpeed.cpp), then only the
# play heads' reading. Needs build/release and build/web (scripts/web.sh --build-only).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake --build "$root/build/release" --target mix_speed >/dev/null
cmake --build "$root/build/web" --target mix_speed >/dev/null
speed() { sed -n 's/.*"x_realtime": \([0-9.]*\).*/\1/p'; }
for mode in "" --reads-only; do
    desktop=$("$root/build/release/bench/mix_speed" "$seconds" $mode | speed)
    # Emscripten 3.1.6's loader must not find Node.js's global fetch.
    web=$(node --no-experimental-fetch "$root/build/web/bench/mix_speed.js" "$seconds" $mode | speed)
    echo "mix ${mode:-(all stages)}: desktop ${desktop}x real time, web ${web}x, ratio $(awk -v w="$web" -v d="$desktop" 'BEGIN { printf "%.2f", w / d }')"
done
