// The play screen's mix on one core, as a plain program that builds for the desktop and for
// the browser alike (scripts/web-bench.sh runs both, one after the other, on the same machine):
// 2 deck sources and 24 effect loops over 4 mixer groups with every stage on, the left deck
// scratching through zero. Prints how many times faster than real time it renders.
//   mix_speed [SECONDS] [--reads-only]     (default 20 s; --reads-only: every stage neutral but
//                                           the tempo, so only the play heads' reading counts)

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kPi = 3.14159265358979323846;

// A 4-second stereo loop on the 16-bit grid, as the app's loop files are: a chord and noise.
AudioClipPtr Loop(int seed) {
    const int frames = 4 * kRate;
    std::vector<float> s(static_cast<size_t>(frames) * 2);
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    for (int k = 0; k < frames; ++k) {
        state = state * 1664525u + 1013904223u;
        const float noise = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.02f;
        const double t = static_cast<double>(k) / kRate;
        const float tone = 0.02f * static_cast<float>(std::sin(2 * kPi * 110.0 * (seed % 5 + 1) * t) +
                                                      std::sin(2 * kPi * 165.0 * (seed % 3 + 1) * t));
        s[static_cast<size_t>(2 * k)] = std::round((tone + noise) * 32768.0f) / 32768.0f;
        s[static_cast<size_t>(2 * k + 1)] = std::round((tone - noise) * 32768.0f) / 32768.0f;
    }
    return AudioClip::FromSamples("loop", 2, kRate, std::move(s));
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const bool readsOnly = argc > 2 && std::string(argv[2]) == "--reads-only";
    if (!(seconds > 0) || (argc > 2 && !readsOnly)) {
        std::fprintf(stderr, "usage: mix_speed [SECONDS] [--reads-only]\n");
        return 2;
    }
    AudioConfig config;
    config.device = AudioDeviceKind::Headless;
    config.sampleRate = kRate;
    config.blockSize = kBlock;
    AudioSystem& audio = AudioSystem::Instance();
    std::vector<AudioMixer*> mixers;
    for (const char* name : {"DeckLeft", "DeckRight", "FxLeft", "FxRight"}) {
        AudioMixer* m = audio.CreateMixer(name);
        m->SetFloat("Tempo", 1.1f);
        m->SetFloat("Pitch", readsOnly ? 1.0f : 1.2f);
        m->SetFloat("HS", readsOnly ? 10.0f : 400.0f);
        m->SetFloat("LS", readsOnly ? 22000.0f : 8000.0f);
        m->SetFloat("Reverb", readsOnly ? -10000.0f : -1000.0f);
        mixers.push_back(m);
    }
    audio.Start(config);
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < 26; ++i) {
        sources.push_back(std::make_unique<AudioSource>());
        AudioSource& s = *sources.back();
        s.setClip(Loop(i));
        s.setLoop(true);
        s.setOutputAudioMixerGroup(mixers[static_cast<size_t>(i < 2 ? i : 2 + i % 2)]);
        s.Play();
    }
    std::vector<float> out(kBlock * 2);
    const int blocks = static_cast<int>(seconds * kRate / kBlock);
    double level = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b) {
        sources[0]->setPitch(static_cast<float>(2.5 * std::sin(b * 0.01)));
        audio.Update(0);  // the frame's commands reach the render
        audio.Render(out.data(), kBlock);
        level += std::fabs(out[0]);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rendered = static_cast<double>(blocks) * kBlock / kRate;
    std::printf("{\"seconds\": %.1f, \"elapsed\": %.3f, \"x_realtime\": %.2f, \"level\": %.3g}\n", rendered, elapsed,
                rendered / elapsed, level);
    sources.clear();
    audio.Stop();
    return 0;
}
