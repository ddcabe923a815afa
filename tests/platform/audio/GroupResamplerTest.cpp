// Loops of one group that move alike are summed and read through the interpolator once: the
// mix must sound as if each had been read on its own (the same samples to far below hearing,
// the same play positions), through loop wraps, tempo glides and volume ramps, for mono and
// stereo, float and 16-bit clips; a head that does not move alike is read on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/GroupResampler.h"

using namespace engine;
using audiotest::kRate;

namespace {

double fractionOf(double position) { return position - std::floor(position); }

ClipReader PlayingHead(const AudioClip& clip, double position) {
    ClipReader r;
    r.clip = &clip;
    r.position = position;
    r.active = true;
    return r;
}

// Noise with a tone, `seconds` long (so that loops of different lengths wrap inside blocks).
AudioClipPtr Loop(int seed, double seconds, int channels, AudioClip::Storage storage) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> s(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 7;
    for (size_t i = 0; i < s.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double t = static_cast<double>(i / static_cast<size_t>(channels)) / kRate;
        const double v = 0.1 * std::sin(2 * audiotest::kPi * (200.0 + 150.0 * seed) * t) +
                         0.05 * (static_cast<double>(state >> 8) / 16777216.0 - 0.5);
        s[i] = static_cast<float>(std::round(v * 32768.0) / 32768.0);  // on the 16-bit grid
    }
    return AudioClip::FromSamples("loop", channels, kRate, std::move(s), storage);
}

struct SharedCase {
    const char* name;
    float tempo;         // the group's tempo from the start
    float tempoLater;    // and after 0.3 s (it glides there)
    float volumeLater;   // every source's volume after 0.5 s (1: unchanged)
    // The largest difference allowed: float rounding while the gains hold (-110 dBFS); while a
    // gain ramps within a block, the sum carries each frame's gain into the kernel's spread
    // (-80 dBFS for a fall from 1 to 0.3 in one block).
    float tolerance;
};

class SharedReading : public ::testing::TestWithParam<SharedCase>, public audiotest::AudioFixture {
protected:
    void TearDown() override {
        GroupResampler::SetEnabled(true);
        StopAudio();
    }

    struct Rendered {
        std::vector<float> left, right;
        std::vector<float> times;
    };

    Rendered Render(const SharedCase& c, bool shared) {
        GroupResampler::SetEnabled(shared);
        AudioMixer* group = AudioSystem::Instance().CreateMixer("Shared");
        group->ResetToDefaults();
        group->SetFloat("Tempo", c.tempo);
        StartAudio();
        std::vector<std::unique_ptr<AudioSource>> sources;
        const struct {
            double seconds;
            int channels;
            AudioClip::Storage storage;
        } loops[] = {{1.0, 2, AudioClip::Storage::Compact},
                     {0.37, 2, AudioClip::Storage::Float},
                     {0.5, 1, AudioClip::Storage::Compact},
                     {0.23, 1, AudioClip::Storage::Float},
                     {0.81, 2, AudioClip::Storage::Compact}};
        int seed = 1;
        for (const auto& l : loops) {
            sources.push_back(std::make_unique<AudioSource>());
            AudioSource& s = *sources.back();
            s.setClip(Loop(seed++, l.seconds, l.channels, l.storage));
            s.setLoop(true);
            s.setOutputAudioMixerGroup(group);
        }
        sources.back()->setTime(10.5f / kRate);  // half a frame out of step: read on its own
        for (auto& s : sources) s->Play();
        Advance(0.3);
        group->SetFloat("Tempo", c.tempoLater);
        Advance(0.2);
        for (auto& s : sources) s->setVolume(c.volumeLater);
        Advance(0.3);
        Rendered out{capture.left, capture.right, {}};
        for (auto& s : sources) out.times.push_back(s->time());
        sources.clear();
        StopAudio();
        capture = audiotest::CaptureTap();
        return out;
    }
};

TEST_P(SharedReading, SoundsAsEachHeadReadOnItsOwn) {
    const SharedCase& c = GetParam();
    const Rendered alone = Render(c, false);
    const Rendered shared = Render(c, true);
    ASSERT_EQ(alone.left.size(), shared.left.size());
    float largest = 0, level = 0;
    for (size_t i = 0; i < alone.left.size(); ++i) {
        largest = std::max({largest, std::fabs(alone.left[i] - shared.left[i]), std::fabs(alone.right[i] - shared.right[i])});
        level = std::max(level, std::fabs(alone.left[i]));
    }
    EXPECT_GT(level, 0.05f);
    EXPECT_LT(largest, c.tolerance) << "largest difference " << audiotest::Db(largest) << " dBFS";
    for (size_t k = 0; k < alone.times.size(); ++k) EXPECT_NEAR(shared.times[k], alone.times[k], 1e-6) << "source " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedReading,
                         ::testing::Values(SharedCase{"SteadyFaster", 1.1f, 1.1f, 1.0f, 3e-6f},
                                           SharedCase{"SteadySlower", 0.8f, 0.8f, 1.0f, 3e-6f},
                                           SharedCase{"GlideThroughOne", 0.9f, 1.3f, 1.0f, 3e-6f},
                                           SharedCase{"FastestTempo", 3.0f, 2.2f, 1.0f, 3e-6f},
                                           SharedCase{"VolumeRamp", 1.2f, 1.2f, 0.3f, 1e-4f}),
                         [](const auto& info) { return info.param.name; });

TEST(SharedReadingMembers, HeadsFadingHeldEndingOrOnWholeFramesAtUnitStepAreLeftToThemselves) {
    const AudioClipPtr clip = Loop(1, 0.5, 2, AudioClip::Storage::Compact);
    auto head = [&](double position) { return PlayingHead(*clip, position); };
    GroupResampler group;
    group.Prepare(audiotest::kRate, 512);
    ClipReader first = head(10.25), otherFraction = head(11.5), fading = head(12.25), held = head(14.25),
               whole = head(16.0);
    fading.StartFadeIn();
    held.motion = 0.5f;
    group.Begin();
    EXPECT_TRUE(group.Offer(first, true, 1.1, 1.1, 1.0f, 1.0f));
    EXPECT_TRUE(group.Offer(otherFraction, true, 1.1, 1.2, 0.5f, 0.7f));
    EXPECT_FALSE(group.Offer(fading, true, 1.1, 1.1, 1.0f, 1.0f));
    EXPECT_FALSE(group.Offer(held, true, 1.1, 1.1, 1.0f, 1.0f));
    EXPECT_FALSE(group.Offer(first, false, 1.1, 1.1, 1.0f, 1.0f));  // a clip that ends
    EXPECT_FALSE(group.Offer(whole, true, 1.0, 1.0, 1.0f, 1.0f));   // a scaled add of its own
    EXPECT_TRUE(group.Offer(first, true, 1.0, 1.0, 1.0f, 1.0f));    // between frames: worth sharing
    EXPECT_FALSE(group.Offer(first, true, 0.2, 0.2, 1.0f, 1.0f));   // where the stylus fades
    EXPECT_FALSE(group.Offer(first, true, 9.5, 9.5, 1.0f, 1.0f));   // beyond the widest kernel
}

TEST(SharedReadingMembers, HeadsAFewThousandthsOfAFrameApartLeanTogetherWithinABlock) {
    const AudioClipPtr clip = Loop(2, 0.5, 2, AudioClip::Storage::Compact);
    auto head = [&](double position) { return PlayingHead(*clip, position); };
    struct Case {
        double step0, step1;
        double apart;  // frames
        bool joins;
    };
    const Case cases[] = {{1.1, 1.1, 0.003, true}, {1.0, 1.0, -0.002, true}, {0.8, 1.3, 0.1, true},
                          {1.1, 1.1, 0.2, false}, {1.1, 1.1, 0.5, false}};
    for (const Case& c : cases) {
        GroupResampler group;
        group.Prepare(audiotest::kRate, 512);
        ClipReader a = head(100.25), b = head(3000.25), late = head(7000.25 + c.apart);
        std::vector<float> bus(1024, 0.0f);
        int shared = 0;
        for (int block = 0; block < 3; ++block) {
            const double s1 = block == 0 ? c.step0 : c.step1, s0 = block <= 1 ? c.step0 : c.step1;
            group.Begin();
            ASSERT_TRUE(group.Offer(a, true, s0, s1, 1.0f, 1.0f));
            ASSERT_TRUE(group.Offer(b, true, s0, s1, 1.0f, 1.0f));
            ASSERT_TRUE(group.Offer(late, true, s0, s1, 1.0f, 1.0f));
            group.Render(bus.data(), 512, nullptr);
            shared = group.lastSharedHeads();
        }
        EXPECT_EQ(shared, c.joins ? 3 : 2) << c.apart;
        const double leaned = fractionOf(late.position) - fractionOf(a.position);
        if (c.joins) {
            EXPECT_NEAR(leaned - std::round(leaned), 0.0, 1e-6) << c.apart;
        }
    }
}

}  // namespace
