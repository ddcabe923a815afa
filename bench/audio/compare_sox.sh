#!/usr/bin/env bash
# Runs the mixer chain (tempo, pitch, high-pass, low-pass, reverb) and sox's equivalents on the
# same 60-second input, in the same run, and prints the time each took.
#   bash bench/audio/compare_sox.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: compare_sox.sh BUILD_DIR}
tool="$build/bench/audio_chain_render"
[ -x "$tool" ] || { echo "build the audio_chain_render target first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A minute of stereo music-like input: a chord over pink noise.
sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth 60 sine 220 sine 330 pinknoise remix 1,3 2,3 gain -12

tempo=1.2; pitch=1.25; hs=200; ls=8000; reverb=-1000
cents=$(awk -v p=$pitch 'BEGIN { printf "%d", 1200 * log(p) / log(2) }')

ours=$("$tool" "$work/in.wav" "$work/ours.wav" $tempo $pitch $hs $ls $reverb)
start=$(date +%s.%N)
sox "$work/in.wav" "$work/sox_tempo.wav" tempo $tempo pitch "$cents" highpass $hs lowpass $ls reverb 50
mid=$(date +%s.%N)
sox "$work/in.wav" "$work/sox_speed.wav" speed $tempo pitch "$cents" highpass $hs lowpass $ls reverb 50
end=$(date +%s.%N)

awk -v a="$ours" -v s="$start" -v m="$mid" -v e="$end" 'BEGIN {
    printf "mixer chain (speed %s, pitch, HS, LS, reverb): %.3f s  (%.0fx real time)\n", "'$tempo'", a, 60 / a
    printf "sox tempo+pitch+highpass+lowpass+reverb:        %.3f s  (%.0fx real time)\n", m - s, 60 / (m - s)
    printf "sox speed+pitch+highpass+lowpass+reverb:        %.3f s  (%.0fx real time)\n", e - m, 60 / (e - m)
}'
