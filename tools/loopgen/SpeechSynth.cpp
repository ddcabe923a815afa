/*
 * Renders text to speech in memory through espeak-ng, then trims, resamples and normalises it. The
 * library delivers samples in blocks to a callback, which finds its target vector through the user
 * data pointer given with each request. The engine's state is global to the process, so voice and
 * parameters are set again for every call, and destroying an instance shuts the library down for
 * all its users.
 */
#include "SpeechSynth.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Audio.h"

namespace loopgen {

namespace {

int collect(short* wav, int count, espeak_EVENT* events)
{
    auto* out = static_cast<std::vector<float>*>(events->user_data);
    // A null `wav` marks the end of synthesis and brings no samples.
    if (wav && out)
        for (int i = 0; i < count; ++i)
            out->push_back(static_cast<float>(wav[i]) / 32768.0f);
    // Zero tells espeak-ng to go on; 1 would stop it.
    return 0;
}

}  // namespace

SpeechSynth::SpeechSynth()
{
    // Returns the sample rate, or an error value. Without DONT_EXIT, missing voice data would end
    // the process before the check below.
    nativeRate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (nativeRate_ <= 0)
        throw std::runtime_error("cannot initialise espeak-ng (is espeak-ng-data installed?)");
    espeak_SetSynthCallback(collect);
}

SpeechSynth::~SpeechSynth() { espeak_Terminate(); }

std::vector<float> SpeechSynth::speak(const std::string& text, const SpeechSettings& settings)
{
    if (espeak_SetVoiceByName(settings.voice.c_str()) != EE_OK)
        throw std::runtime_error("espeak-ng has no voice '" + settings.voice + "'");
    espeak_SetParameter(espeakRATE, std::clamp(settings.rate, 80, 450), 0);
    espeak_SetParameter(espeakPITCH, std::clamp(settings.pitch, 0, 100), 0);
    espeak_SetParameter(espeakRANGE, std::clamp(settings.range, 0, 100), 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);
    std::vector<float> native;
    // The callback writes to `native`, a local, through this pointer, so synthesis has to be
    // finished before this function returns; synchronous mode sees to that.
    if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     &native) != EE_OK)
        throw std::runtime_error("espeak-ng cannot speak '" + text + "'");
    espeak_Synchronize();

    // Trim silence, keeping 5 ms around the sound.
    float peak = 0.0f;
    for (float s : native)
        peak = std::max(peak, std::fabs(s));
    // Also catches an empty result, and keeps the division by `peak` below from dividing by zero.
    if (peak <= 0.0f)
        throw std::runtime_error("espeak-ng produced silence for '" + text + "'");
    // One percent of the peak is 40 dB below it.
    const float threshold = peak * 0.01f;
    std::size_t first = 0, last = native.size();
    while (first < native.size() && std::fabs(native[first]) < threshold)
        ++first;
    while (last > first && std::fabs(native[last - 1]) < threshold)
        --last;
    // At 22050 Hz this is 110 samples; the next two lines stop the padding at the recording's
    // ends.
    const std::size_t pad = static_cast<std::size_t>(nativeRate_ / 200);
    first = first > pad ? first - pad : 0;
    last = std::min(native.size(), last + pad);
    std::vector<float> trimmed(native.begin() + static_cast<long>(first), native.begin() + static_cast<long>(last));

    // Up to 48 kHz.
    const double step = static_cast<double>(nativeRate_) / SAMPLE_RATE;
    // `step` is the distance in native samples per output frame, about 0.46 at 22050 Hz. Rounding
    // down keeps the last read position inside `trimmed`.
    const auto frames = static_cast<std::size_t>(static_cast<double>(trimmed.size()) / step);
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = readCubic(trimmed, static_cast<double>(i) * step) / peak;
    fadeEdges(out, 96, 96);
    return out;
}

}  // namespace loopgen
