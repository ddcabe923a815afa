#!/usr/bin/env bash
# The recorder's MP3 conversion against the lame command line on the same 30-second recording,
# in the same run: the time each took and their ratio (goal: ours no slower).
#   bash bench/recording/compare_lame.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: compare_lame.sh BUILD_DIR}
program="$build/bin/quorvix-dj"
[ -x "$program" ] || { echo "build the quorvix-dj target first" >&2; exit 1; }
command -v lame >/dev/null || { echo "lame is not installed (scripts/packages.txt)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 30 seconds of stereo music-like input at the device rate, as the recorder writes it.
sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth 30 sine 220 sine 330 pinknoise remix 1,3 2,3 gain -12

best() {  # the fastest of three runs, in seconds
    local fastest=""
    for _ in 1 2 3; do
        local start end took
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        took=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')
        if [ -z "$fastest" ] || awk -v a="$took" -v b="$fastest" 'BEGIN { exit !(a < b) }'; then fastest=$took; fi
    done
    echo "$fastest"
}

ours=$(best "$program" convert "$work/in.wav" "$work/ours.mp3")
theirs=$(best lame --silent -b 320 "$work/in.wav" "$work/lame.mp3")
awk -v a="$ours" -v b="$theirs" 'BEGIN {
    printf "quorvix-dj convert (320 kbit/s, 30 s): %.3f s  (%.0fx real time)\n", a, 30 / a
    printf "lame -b 320 (30 s):                    %.3f s  (%.0fx real time)\n", b, 30 / b
    printf "ratio ours / lame: %.2f\n", a / b
}'
ls -l "$work/ours.mp3" "$work/lame.mp3" | awk '{ print $5, $NF }'
