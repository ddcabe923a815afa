#pragma once
// Speech from espeak-ng, rendered synchronously into memory (no audio device).
#include <string>
#include <vector>

namespace loopgen {

struct SpeechSettings {
    std::string voice = "en-us";  // espeak-ng voice, with "+variant" e.g. "en-us+m3", "en+f2"
    int rate = 150;               // words per minute, 80..450
    int pitch = 50;               // base pitch 0..100
    int range = 50;               // intonation 0 (monotone) .. 100
};

class SpeechSynth {
public:
    SpeechSynth();
    ~SpeechSynth();
    SpeechSynth(const SpeechSynth&) = delete;
    SpeechSynth& operator=(const SpeechSynth&) = delete;

    // The spoken text at 48 kHz mono, leading and trailing silence removed, peak 1.
    std::vector<float> speak(const std::string& text, const SpeechSettings& settings);

private:
    int nativeRate_ = 22050;
};

}  // namespace loopgen
