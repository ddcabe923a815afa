// The play screen's full audio load, rendered headless: 2 deck sources and 24 effect loops at
// once over 4 mixer groups, a tap and the limiter. Reports how many times faster than real time
// one core renders it, and the median, one-in-a-thousand and worst block as shares of the block
// period.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/PitchShifter.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kSeconds = 60.0;
constexpr double kPi = 3.14159265358979323846;

// A 4-second stereo loop: a chord with noise on top (so the filters and the reverb have work).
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
        s[static_cast<size_t>(2 * k)] = tone + noise;
        s[static_cast<size_t>(2 * k + 1)] = tone - noise;
    }
    // On the 16-bit grid, as the app's loop files are (16-bit WAVs, decoded as k / 32768): the
    // clips are then stored and read as int16, as the app's are.
    for (float& v : s) v = std::round(v * 32768.0f) / 32768.0f;
    return AudioClip::FromSamples("loop", 2, kRate, std::move(s));
}

class LevelTap : public AudioFilterTap {
public:
    void OnAudioFilterRead(float* data, int length, int) override {
        float sum = 0;
        for (int i = 0; i < length; ++i) sum += data[i] * data[i];
        level = sum;
    }
    float level = 0;
};

// tempoOnly: every stage neutral but the tempo (the play heads at a steady step of 1.1).
void RenderPlayScreen(benchmark::State& state, bool stagesActive, bool tempoOnly = false) {
    AudioConfig config;
    config.device = AudioDeviceKind::Headless;
    config.sampleRate = kRate;
    config.blockSize = kBlock;
    AudioSystem& audio = AudioSystem::Instance();
    std::vector<AudioMixer*> mixers;
    for (const char* name : {"DeckLeft", "DeckRight", "FxLeft", "FxRight"}) {
        AudioMixer* m = audio.CreateMixer(name);
        m->SetFloat("Tempo", stagesActive || tempoOnly ? 1.1f : 1.0f);
        m->SetFloat("Pitch", stagesActive ? 1.2f : 1.0f);
        m->SetFloat("HS", stagesActive ? 400.0f : 10.0f);
        m->SetFloat("LS", stagesActive ? 8000.0f : 22000.0f);
        m->SetFloat("Reverb", stagesActive ? -1000.0f : -10000.0f);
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
    LevelTap tap;
    audio.AddFilterTap(std::shared_ptr<AudioFilterTap>(std::shared_ptr<void>(), &tap));
    std::vector<float> out(kBlock * 2);
    const int blocks = static_cast<int>(kSeconds * kRate / kBlock);
    std::vector<double> blockSeconds(static_cast<size_t>(blocks));
    for (auto _ : state) {
        for (int b = 0; b < blocks; ++b) {
            // A scratch on the left deck keeps its rate moving through zero.
            sources[0]->setPitch(static_cast<float>(2.5 * std::sin(b * 0.01)));
            const auto t0 = std::chrono::steady_clock::now();
            audio.Render(out.data(), kBlock);
            const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            blockSeconds[static_cast<size_t>(b)] = dt;
        }
        benchmark::DoNotOptimize(tap.level);
    }
    const double period = static_cast<double>(kBlock) / kRate;
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Of the last pass. The worst block on a shared machine is mostly the scheduler's (another
    // process preempting this one mid-block); one block in a thousand shows what the render
    // itself costs at its worst.
    std::sort(blockSeconds.begin(), blockSeconds.end());
    state.counters["median_block_pct"] = 100.0 * blockSeconds[blockSeconds.size() / 2] / period;
    state.counters["p999_block_pct"] = 100.0 * blockSeconds[blockSeconds.size() * 999 / 1000] / period;
    state.counters["worst_block_pct"] = 100.0 * blockSeconds.back() / period;
    audio.RemoveFilterTap(&tap);
    sources.clear();
    audio.Stop();
}

// One group's key shift stepping out of the path and back (as a scratch makes it), again and
// again: the cost of the block in which it comes back, against an ordinary block.
void BM_PitchShiftReturn(benchmark::State& state) {
    PitchShifter shifter;
    shifter.Prepare(kRate, kBlock);
    std::vector<float> block(kBlock * 2);
    unsigned seed = 5;
    std::vector<double> returns, ordinary;
    for (auto _ : state) {
        returns.clear();
        ordinary.clear();
        for (int cycle = 0; cycle < 40; ++cycle) {
            for (int b = 0; b < 80; ++b) {
                for (float& v : block) {
                    seed = seed * 1664525u + 1013904223u;
                    v = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
                }
                const bool out = b >= 40;
                const auto t0 = std::chrono::steady_clock::now();
                shifter.Process(block.data(), kBlock, out ? 1.0f : 1.2f);
                const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                if (b < 4)
                    returns.push_back(dt);
                else if (b > 20 && b < 40)
                    ordinary.push_back(dt);
            }
        }
    }
    // The worst of the first blocks after each return, as the median over the returns (one
    // core of a busy machine adds outliers of its own).
    std::vector<double> worst;
    for (size_t i = 0; i + 4 <= returns.size(); i += 4)
        worst.push_back(*std::max_element(returns.begin() + static_cast<long>(i), returns.begin() + static_cast<long>(i) + 4));
    std::sort(worst.begin(), worst.end());
    std::sort(ordinary.begin(), ordinary.end());
    const double period = static_cast<double>(kBlock) / kRate;
    state.counters["return_block_us"] = 1e6 * worst[worst.size() / 2];
    state.counters["return_block_pct"] = 100.0 * worst[worst.size() / 2] / period;
    state.counters["ordinary_block_us"] = 1e6 * ordinary[ordinary.size() / 2];
}

void BM_PlayScreen60sAllStages(benchmark::State& state) { RenderPlayScreen(state, true); }
void BM_PlayScreen60sNeutral(benchmark::State& state) { RenderPlayScreen(state, false); }
void BM_PlayScreen60sTempoOnly(benchmark::State& state) { RenderPlayScreen(state, false, true); }

}  // namespace

BENCHMARK(BM_PlayScreen60sAllStages)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PitchShiftReturn)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayScreen60sNeutral)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlayScreen60sTempoOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
