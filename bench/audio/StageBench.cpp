// A mixer group's stages after the key shift, one 512-frame block at a time, without the
// sources in front of them: the reverb alone, the two filters (high-pass then low-pass) alone,
// and both together as the play screen runs them with every stage on.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/MixerChain.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

// One second of stereo noise with a tone in it; the blocks walk through it.
std::vector<float> Input() {
    std::vector<float> s(static_cast<size_t>(kRate) * 2);
    unsigned state = 12345;
    for (size_t i = 0; i < s.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.2f;
        s[i] = noise + ((i / 2) % 100 < 50 ? 0.1f : -0.1f);
    }
    return s;
}

void RunChain(benchmark::State& state, const MixerTargets& targets) {
    MixerChain chain;
    chain.Prepare(kRate, kBlock);
    const std::vector<float> input = Input();
    std::vector<float> block(kBlock * 2);
    size_t offset = 0;
    for (auto _ : state) {
        std::copy(input.begin() + static_cast<long>(offset), input.begin() + static_cast<long>(offset) + kBlock * 2,
                  block.begin());
        offset = (offset + kBlock * 2) % (input.size() - kBlock * 2);
        chain.Process(block.data(), kBlock, targets);
        benchmark::DoNotOptimize(block.data());
    }
}

void BM_StageReverb(benchmark::State& state) { RunChain(state, {1.0f, 10.0f, 22000.0f, -1000.0f}); }
void BM_StageFilters(benchmark::State& state) { RunChain(state, {1.0f, 400.0f, 8000.0f, -10000.0f}); }
void BM_StageFiltersReverb(benchmark::State& state) { RunChain(state, {1.0f, 400.0f, 8000.0f, -1000.0f}); }

}  // namespace

BENCHMARK(BM_StageReverb)->MinTime(0.5);
BENCHMARK(BM_StageFilters)->MinTime(0.5);
BENCHMARK(BM_StageFiltersReverb)->MinTime(0.5);
