// The play heads' fast paths (a steady step of one frame, whole or fractional position, and a
// steady step above one) against
// the general loop, on rendered audio: the same samples, bit for bit, through loop wraps, jumps,
// volume ramps and the fades of start and stop.

#include <gtest/gtest.h>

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
    for (float& v : s) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return AudioClip::FromSamples("noise", channels, kRate, std::move(s));
}

struct PathCase {
    const char* name;
    int channels;
    float start;  // seconds; most are not whole frames
    float rate;
    bool loop;
    bool fromRest;  // started held (rate 0), then let go: the start ramp leaves a fraction
};

class FastPath : public ::testing::TestWithParam<PathCase>, public audiotest::AudioFixture {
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
        std::vector<float> out = capture.left;
        out.insert(out.end(), capture.right.begin(), capture.right.end());
        StopAudio();
        capture = audiotest::CaptureTap{};
        ClipReader::SetFastPaths(true);
        return out;
    }
};

TEST_P(FastPath, GivesTheGeneralPathsSamples) {
    const std::vector<float> fast = Render(true);
    const std::vector<float> general = Render(false);
    ASSERT_EQ(fast.size(), general.size());
    size_t differing = 0, first = fast.size();
    for (size_t i = 0; i < fast.size(); ++i)
        if (fast[i] != general[i]) {
            ++differing;
            first = std::min(first, i);
        }
    EXPECT_EQ(differing, 0u) << "first at sample " << first;
    EXPECT_GT(audiotest::Rms(fast, 0, fast.size()), 0.05) << "something was heard";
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

}  // namespace
