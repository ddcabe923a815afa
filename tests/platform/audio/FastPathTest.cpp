// The play heads' fast paths (a steady step of one frame, whole or fractional position, and a
// steady step above one) against
// the general loop, on rendered audio: the same samples, bit for bit, through loop wraps, jumps,
// volume ramps and the fades of start and stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipReader.h"

using namespace engine;
using audiotest::kRate;

namespace {

engine::AudioClipPtr NoiseClip(int channels, int frames) {
    std::vector<float> s(static_cast<size_t>(frames * channels));
    unsigned seed = 99;
    for (float& v : s) v = audiotest::NextNoise(seed);
    return AudioClip::FromSamples("noise", channels, kRate, std::move(s));
}

// Both channels of what was rendered, one after the other; stops the audio for the next render.
class RenderFixture : public audiotest::AudioFixture {
protected:
    std::vector<float> TakeRender() {
        std::vector<float> out = capture.left;
        out.insert(out.end(), capture.right.begin(), capture.right.end());
        StopAudio();
        capture = audiotest::CaptureTap{};
        ClipReader::SetFastPaths(true);
        return out;
    }
};

// How many samples of two renders of one length differ in their bits, and the first of them.
struct BitDifference {
    size_t count = 0, first = 0;
};
BitDifference CompareBits(const std::vector<float>& a, const std::vector<float>& b) {
    BitDifference d{0, a.size()};
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
            ++d.count;
            d.first = std::min(d.first, i);
        }
    return d;
}

struct PathCase {
    const char* name;
    int channels;
    float start;  // seconds; most are not whole frames
    float rate;
    bool loop;
    bool fromRest;  // started held (rate 0), then let go: the start ramp leaves a fraction
};

class FastPath : public ::testing::TestWithParam<PathCase>, public RenderFixture {
protected:
    std::vector<float> Render(bool fast) {
        ClipReader::SetFastPaths(fast);
        StartAudio(256);
        const PathCase& c = GetParam();
        {
            AudioSource source;
            source.setClip(NoiseClip(c.channels, kRate / 4));
            source.setLoop(c.loop);
            source.setTime(c.start);
            source.setPitch(c.fromRest ? 0.0f : c.rate);
            source.Play();
            RenderFrames(3000);
            if (c.fromRest) source.setPitch(c.rate);
            RenderFrames(kRate / 5);
            source.setVolume(0.4f);  // a gain ramp
            RenderFrames(kRate / 5);
            source.setTime(0.1f);  // a jump: crossfaded heads
            RenderFrames(kRate / 5);
            source.Stop();
            RenderFrames(2000);
        }
        return TakeRender();
    }
};

// Both builds of the dot products: the portable one, and the AVX2 one where the CPU has it.
std::vector<bool> Avx2Choices() {
    std::vector<bool> choices{false};
    if (ClipReader::UseAvx2(true)) choices.push_back(true);
    return choices;
}

TEST_P(FastPath, GivesTheGeneralPathsSamples) {
    for (bool avx2 : Avx2Choices()) {
        ClipReader::UseAvx2(avx2);
        const std::vector<float> fast = Render(true);
        const std::vector<float> general = Render(false);
        ASSERT_EQ(fast.size(), general.size());
        size_t differing = 0, first = fast.size();
        for (size_t i = 0; i < fast.size(); ++i)
            if (fast[i] != general[i]) {
                ++differing;
                first = std::min(first, i);
            }
        EXPECT_EQ(differing, 0u) << (avx2 ? "AVX2" : "portable") << ", first at sample " << first;
        EXPECT_GT(audiotest::Rms(fast, 0, fast.size()), 0.05) << "something was heard";
    }
    ClipReader::UseAvx2(true);
}

// At most -120 dBFS apart (measured: -135 dBFS at most on these clips, through scratches).
void ExpectOnlyLastBitsDiffer(const std::vector<float>& wide, const std::vector<float>& portable) {
    ASSERT_EQ(wide.size(), portable.size());
    double largest = 0;
    for (size_t i = 0; i < wide.size(); ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(wide[i] - portable[i])));
    EXPECT_LT(largest, 1e-6) << audiotest::Db(largest) << " dBFS";
}

// The AVX2 dot products sum in another order and fuse each product with its add: the output
// may differ from the portable one in its last bits, never audibly (far below the 24-bit floor).
TEST_P(FastPath, Avx2DiffersFromThePortableBuildOnlyInTheLastBits) {
    if (!ClipReader::UseAvx2(true)) return;  // this CPU has no AVX2 and FMA: one build only
    const std::vector<float> wide = Render(true);
    ClipReader::UseAvx2(false);
    const std::vector<float> portable = Render(true);
    ClipReader::UseAvx2(true);
    ExpectOnlyLastBitsDiffer(wide, portable);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, FastPath,
    ::testing::Values(PathCase{"StereoWholeForwards", 2, 0.125f, 1.0f, true, false},
                      PathCase{"StereoFractionForwards", 2, 0.1234567f, 1.0f, true, false},
                      PathCase{"MonoFractionBackwards", 1, 0.0876543f, -1.0f, true, false},
                      PathCase{"StereoWholeBackwards", 2, 0.0625f, -1.0f, true, false},
                      PathCase{"StartedFromRest", 2, 0.05f, 1.0f, true, true},
                      PathCase{"MonoRunsOutWithoutLoop", 1, 0.2f, 1.0f, false, false},
                      PathCase{"StereoRunsOutBackwards", 2, 0.03f, -1.0f, false, false},
                      PathCase{"StereoSteadyFaster", 2, 0.1234567f, 1.5f, true, false},
                      PathCase{"MonoSteadyBackwardsFaster", 1, 0.0876543f, -2.25f, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same 16-bit clip stored as int16 and as floats: the same samples, bit for bit, through
// every way a head reads (whole and fractional positions at rate 1, steady steps above 1, a
// scratch through 0 with its stylus fades, loop wraps, the declick fades), with the fast paths
// on and off.
enum class Motion { Steady, FromRest, Scratch };

struct StorageCase {
    const char* name;
    int channels;
    float start;  // seconds
    float rate;   // Steady and FromRest; a scratch swings up to this rate either way
    bool loop;
    Motion motion;
};

// Noise on the 16-bit grid (as a 16-bit file decodes).
engine::AudioClipPtr Noise16Clip(int channels, int frames, AudioClip::Storage storage) {
    std::vector<float> s(static_cast<size_t>(frames * channels));
    unsigned seed = 7;
    for (float& v : s) v = std::round(audiotest::NextNoise(seed) * 32768.0f) / 32768.0f;
    return AudioClip::FromSamples("noise16", channels, kRate, std::move(s), storage);
}

class SixteenBitStorage : public ::testing::TestWithParam<StorageCase>, public RenderFixture {
protected:
    std::vector<float> Render(AudioClip::Storage storage, bool fast) {
        ClipReader::SetFastPaths(fast);
        StartAudio(256);
        const StorageCase& c = GetParam();
        {
            AudioSource source;
            engine::AudioClipPtr clip = Noise16Clip(c.channels, kRate / 4, storage);
            EXPECT_EQ(clip->isPcm16(), storage == AudioClip::Storage::Compact);
            source.setClip(clip);
            source.setLoop(c.loop);
            source.setTime(c.start);
            source.setPitch(c.motion == Motion::FromRest ? 0.0f : c.rate);
            source.Play();
            RenderFrames(3000);
            if (c.motion == Motion::FromRest) source.setPitch(c.rate);
            for (int b = 0; b < 3 * kRate / 5 / 256; ++b) {
                if (c.motion == Motion::Scratch) source.setPitch(c.rate * static_cast<float>(std::sin(b * 0.08)));
                if (b == kRate / 5 / 256) source.setVolume(0.4f);  // a gain ramp
                if (b == 2 * kRate / 5 / 256) source.setTime(0.1f);  // a jump: crossfaded heads
                RenderFrames(256);
            }
            source.Stop();
            RenderFrames(2000);
        }
        return TakeRender();
    }
};

TEST_P(SixteenBitStorage, GivesTheFloatClipsSamples) {
    for (bool avx2 : Avx2Choices())
    for (bool fast : {true, false}) {
        ClipReader::UseAvx2(avx2);
        const std::vector<float> pcm16 = Render(AudioClip::Storage::Compact, fast);
        const std::vector<float> floats = Render(AudioClip::Storage::Float, fast);
        ASSERT_EQ(pcm16.size(), floats.size());
        const BitDifference differing = CompareBits(pcm16, floats);
        EXPECT_EQ(differing.count, 0u) << (fast ? "fast paths" : "general path") << (avx2 ? ", AVX2" : ", portable")
                                       << ", first at sample " << differing.first;
        EXPECT_GT(audiotest::Rms(pcm16, 0, pcm16.size()), 0.05) << "something was heard";
    }
    ClipReader::UseAvx2(true);
}

// The fast paths against the general loop here too: through scratches (a step that changes
// within every block) as well, with both builds of the dot products.
TEST_P(SixteenBitStorage, FastPathsGiveTheGeneralPathsSamples) {
    for (bool avx2 : Avx2Choices()) {
        ClipReader::UseAvx2(avx2);
        const std::vector<float> fast = Render(AudioClip::Storage::Compact, true);
        const std::vector<float> general = Render(AudioClip::Storage::Compact, false);
        ASSERT_EQ(fast.size(), general.size());
        const BitDifference differing = CompareBits(fast, general);
        EXPECT_EQ(differing.count, 0u) << (avx2 ? "AVX2" : "portable") << ", first at sample " << differing.first;
    }
    ClipReader::UseAvx2(true);
}

// As FastPath's test of the same name, here also through scratches (the grid tables' path).
TEST_P(SixteenBitStorage, Avx2DiffersFromThePortableBuildOnlyInTheLastBits) {
    if (!ClipReader::UseAvx2(true)) return;  // this CPU has no AVX2 and FMA: one build only
    const std::vector<float> wide = Render(AudioClip::Storage::Compact, true);
    ClipReader::UseAvx2(false);
    const std::vector<float> portable = Render(AudioClip::Storage::Compact, true);
    ClipReader::UseAvx2(true);
    ExpectOnlyLastBitsDiffer(wide, portable);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, SixteenBitStorage,
    ::testing::Values(StorageCase{"StereoWholeForwards", 2, 0.125f, 1.0f, true, Motion::Steady},
                      StorageCase{"MonoFractionBackwards", 1, 0.0876543f, -1.0f, true, Motion::Steady},
                      StorageCase{"StereoStartedFromRest", 2, 0.05f, 1.0f, true, Motion::FromRest},
                      StorageCase{"StereoSteadyFasterThroughWraps", 2, 0.1234567f, 1.1f, true, Motion::Steady},
                      StorageCase{"MonoSteadyBackwardsFaster", 1, 0.0876543f, -2.25f, true, Motion::Steady},
                      StorageCase{"StereoSteadySlower", 2, 0.1234567f, 0.8f, true, Motion::Steady},
                      StorageCase{"MonoSteadySlowerBackwards", 1, 0.0876543f, -0.6f, true, Motion::Steady},
                      StorageCase{"StereoScratchThroughZero", 2, 0.2f, 2.5f, true, Motion::Scratch},
                      StorageCase{"MonoScratchThroughZero", 1, 0.03f, 1.7f, true, Motion::Scratch},
                      StorageCase{"StereoRunsOutWithoutLoop", 2, 0.2f, 1.0f, false, Motion::Steady},
                      StorageCase{"MonoRunsOutFasterWithoutLoop", 1, 0.05f, 1.3f, false, Motion::Steady}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
