#!/usr/bin/env bash
# The key shift against sox (`pitch`) and rubberband (R2, R3: Debian's rubberband-cli) on test
# signals (a 440 Hz tone, a 31-tone multitone, a 1 kHz tone, a click train), rendered through
# the mixer chain with every other stage neutral, in the same run; prints one table per signal.
#   bash bench/audio/compare_key_shift_quality.sh BUILD_DIR [SEMITONES...]
set -euo pipefail
build=${1:?usage: compare_key_shift_quality.sh BUILD_DIR [SEMITONES...]}
shift
shifts=${*:-"-12 -7 -4 -2 2 4 7"}
tool="$build/bench/audio_chain_render"
[ -x "$tool" ] || { echo "build the audio_chain_render target first" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3  # the system one, with python3-numpy
[ -x "$py" ] || py=python3
measure="$py $here/key_shift_quality.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$measure make "$work"
refs="ours sox"
command -v rubberband >/dev/null && refs="ours sox r2 r3"
for sig in ${SIGNALS:-tone440 multitone tone1k clicks}; do
    echo "== $sig"
    for s in $shifts; do
        factor=$(awk -v s="$s" 'BEGIN { printf "%.9f", 2 ^ (s / 12) }')
        in="$work/$sig.wav"
        for who in $refs; do
            out="$work/${sig}_${s}_$who.wav"
            case $who in
                ours) "$tool" "$in" "$out" 1 "$factor" 10 22000 -10000 >/dev/null ;;
                sox) sox "$in" "$out" pitch $((s * 100)) ;;
                r2) rubberband -q -p "$s" "$in" "$out" >/dev/null 2>&1 ;;
                r3) rubberband -q -3 -p "$s" "$in" "$out" >/dev/null 2>&1 ;;
            esac
            printf '%+3d st %-4s %s\n' "$s" "$who" "$($measure measure "$sig" "$s" "$out")"
        done
    done
done
