#!/usr/bin/env bash
# Renders the same loops through the key shift of two builds of audio_chain_render (the
# reference and a changed one) at factors 0.8, 1.2 and 1.5, plus a control: the reference on
# the input shifted by 1.3 ms (another set of splice points, heard as the same), and compares
# what they sound like (compare_renders.py: level, spectrum per third-octave band, short-term
# spectra, clicks, onsets). A change is as good as inaudible when it differs from the
# reference no more than the control does.
#   bash bench/audio/compare_key_shift.sh REF_TOOL TEST_TOOL ASSET_AUDIO_DIR
set -euo pipefail
ref=${1:?usage: compare_key_shift.sh REF_TOOL TEST_TOOL ASSET_AUDIO_DIR}
test=${2:?usage: compare_key_shift.sh REF_TOOL TEST_TOOL ASSET_AUDIO_DIR}
assets=${3:?usage: compare_key_shift.sh REF_TOOL TEST_TOOL ASSET_AUDIO_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

loops="dnb_preview hiphop_preview house_preview lofi_preview techno_preview trance_preview
       synthwave_preview dubstep_preview trance_vox hiphop_vox lofi_melody techno_drums"
for name in $loops; do
    sox "$assets/$name.wav" "$work/$name.wav" repeat 2
    sox "$work/$name.wav" "$work/${name}_pad.wav" pad 0.0013 0
    for factor in 0.8 1.2 1.5; do
        # Tempo 1 and neutral filters and reverb: the key shift alone.
        "$ref" "$work/$name.wav" "$work/out/${name}_${factor}_ref.wav" 1 $factor 10 22000 -10000 >/dev/null
        "$test" "$work/$name.wav" "$work/out/${name}_${factor}_test.wav" 1 $factor 10 22000 -10000 >/dev/null
        "$ref" "$work/${name}_pad.wav" "$work/out/${name}_${factor}_control.wav" 1 $factor 10 22000 -10000 >/dev/null
    done
done
py=/usr/bin/python3  # the system one, with python3-numpy
[ -x "$py" ] || py=python3
"$py" "$(dirname "$0")/compare_renders.py" "$work/out"
