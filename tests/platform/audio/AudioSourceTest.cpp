/*
 * Checks one source's playback by rendering frames and reading the result from the captured left
 * channel and from the source's own state. A ramp clip turns each output sample into a play
 * position, constant clips show levels and fades, and a sine shows speed. Tests queue changes on
 * the source, call RenderFrames to make them heard, then compare. Some getters are also read
 * before any render, because they must answer at once. The captured audio keeps growing during a
 * test, so its size is noted before the render under test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

using namespace engine;
using audiotest::kRate;

namespace {

// Two seconds of clip: 96000 frames at the 48000 frames per second these tests reckon with.
constexpr int kRampFrames = 2 * kRate;
// The value rises by the same amount per frame and stays below 0.8, so each frame has its own
// level and a sample divided by kScale gives the frame it came from. Frame 48000, for instance,
// gives 0.4.
constexpr float kScale = 0.8f / kRampFrames;

class SourceTest : public ::testing::Test, public audiotest::AudioFixture {
protected:
    // Starts with the fixture's default block size. Tests that depend on another size override
    // SetUp or restart the audio themselves.
    void SetUp() override { StartAudio(); }
    void TearDown() override { StopAudio(); }

    // The ramp position that an output sample shows.
    static double PositionOf(float sample) { return sample / kScale; }

    // Plays a looping clip that only the source holds; the pointer tells when it is freed.
    std::weak_ptr<const AudioClip> PlayOwnLoop(AudioSource& source) {
        // The local pointer goes away on return and only the weak one is handed out, so the
        // caller's handle does not keep the clip alive. Once it expires, neither the source nor
        // the audio system holds the clip any longer.
        AudioClipPtr clip = audiotest::ConstantClip(kRate, 0.1f);
        source.setClip(clip);
        source.setLoop(true);
        source.Play();
        RenderFrames(512);
        return clip;
    }

    // Largest jump between neighbouring samples in the range from (inclusive) to to (exclusive).
    // The step into the first sample is not counted, so a range has to begin before the join it is
    // meant to check. The end must not exceed the captured size.
    float MaxStep(size_t from, size_t to) const {
        float step = 0;
        for (size_t i = from + 1; i < to; ++i) step = std::max(step, std::fabs(capture.left[i] - capture.left[i - 1]));
        return step;
    }
};

struct RateCase {
    float rate;
};

class SourceRates : public SourceTest, public ::testing::WithParamInterface<RateCase> {};

// Starts at 1 s, so that forward and backward rates both have a second of clip to run through, and
// compares each sample with a straight line from frame 48000.
TEST_P(SourceRates, PlaysTheExpectedSamplePositions) {
    const float rate = GetParam().rate;
    AudioSource source;
    source.setClip(audiotest::RampClip(kRampFrames, kScale));
    source.setLoop(true);
    source.setPitch(rate);
    source.setTime(1.0f);
    source.Play();
    // Earlier output stays in the capture, so frame i of this render is found at start + i.
    const size_t start = capture.left.size();
    RenderFrames(19200);
    ASSERT_EQ(capture.left.size(), start + 19200);
    // The first 200 frames are skipped because the starting fade scales them and they would show a
    // false position.
    for (size_t i = 200; i < 19200; i += 7) {
        // At rate -2.5 the head is at 48000 - 2.5 x 19174 = 65 by frame 19174, so only the last
        // few frames of that case fall within 64 of the jump and are skipped.
        const double expected = kRate + static_cast<double>(rate) * static_cast<double>(i);
        // Within the interpolator's reach of the ramp's jump at the loop point a band-limited
        // read rings, as it must.
        if (expected < 64 || expected > kRampFrames - 64) continue;
        // With no movement there is no position to read from the output, only exact silence.
        if (rate == 0.0f)
            ASSERT_EQ(capture.left[start + i], 0.0f) << "a held source is silent";
        else
            ASSERT_NEAR(PositionOf(capture.left[start + i]), expected, 0.05) << "frame " << i;
    }
    EXPECT_TRUE(source.isPlaying());
    // 19200 frames are 0.4 s. The reported time is the heard one, which differs from the play head
    // by HeardLag for the given rate.
    EXPECT_NEAR(source.time(), 1.0 + rate * 0.4 - audiotest::HeardLag(rate), 1e-5);
}

// None of these goes round the loop in 0.4 s: rate 2 ends at 1.8 s, and rate -2.5 travels exactly
// 1 s and ends at the clip's first frame.
INSTANTIATE_TEST_SUITE_P(Rates, SourceRates,
                         ::testing::Values(RateCase{1.0f}, RateCase{2.0f}, RateCase{-1.0f}, RateCase{0.5f},
                                           RateCase{-2.5f}, RateCase{0.0f}));

TEST_F(SourceTest, UnityRateIsSamplePerfect) {
    AudioSource source;
    source.setClip(audiotest::RampClip(kRampFrames, kScale));
    source.setTime(0.5f);
    source.Play();
    const size_t start = capture.left.size();
    RenderFrames(4096);
    // The comparison is exact: at rate 1 and from a whole frame the clip's samples must come
    // through without interpolation or gain error once the starting fade is over.
    for (size_t i = ClipReader::kDeclickFrames; i < 4096; ++i)
        ASSERT_EQ(capture.left[start + i], static_cast<float>(kRate / 2 + static_cast<int>(i)) * kScale);
}

TEST_F(SourceTest, ReversePlaybackWrapsAtTheLoopStart) {
    AudioSource source;
    source.setClip(audiotest::RampClip(kRampFrames, kScale));
    source.setLoop(true);
    source.setPitch(-1.0f);
    source.setTime(0.1f);
    source.Play();
    const size_t start = capture.left.size();
    RenderFrames(9600);
    // The head starts at frame 4800 and reaches the loop start after 4800 output frames. Both
    // loops keep 30 frames away from that point.
    for (size_t i = 200; i < 4770; i += 3)
        ASSERT_NEAR(PositionOf(capture.left[start + i]), 4800.0 - i, 0.02);
    // (Past the ramp's jump at the loop point, where a band-limited read rings a little.)
    for (size_t i = 4830; i < 9600; i += 3)
        ASSERT_NEAR(PositionOf(capture.left[start + i]), kRampFrames + 4800.0 - i, 0.05);
    // 9600 frames backwards from 4800 is -4800, which wraps to 91200, or 1.9 s. Going backwards,
    // the lag is added instead of subtracted.
    EXPECT_NEAR(source.time(), 1.9 + audiotest::HeardLag(), 1e-5) << "backwards: heard a little ahead";
    EXPECT_TRUE(source.isPlaying());
}

TEST_F(SourceTest, RateZeroHoldsThePositionAndKeepsPlaying) {
    AudioSource source;
    source.setClip(audiotest::RampClip(kRampFrames, kScale));
    source.setLoop(true);
    source.Play();
    RenderFrames(4800);
    source.setPitch(0.0f);
    RenderFrames(512);  // the block that ramps the rate down to 0
    const float held = source.time();
    RenderFrames(24000);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), held);
    // Only the last 20000 of the 24000 frames are measured, which leaves room for the sound to
    // fade before silence is demanded.
    EXPECT_EQ(audiotest::Rms(capture.left, capture.left.size() - 20000, capture.left.size()), 0.0);
    // It moves on from exactly where it stood.
    source.setPitch(1.0f);
    RenderFrames(4800);
    // Over the 512-frame block in which the rate climbs from 0 to 1 the head covers only about
    // half the distance, so 4800 frames of output move it about 4544.
    EXPECT_NEAR(source.time(), held + 0.1 - 0.5 * 512.0 / kRate - audiotest::HeardLag(), 1e-4);
}

struct BlockCase {
    int block;
};
class RateRamps : public SourceTest, public ::testing::WithParamInterface<BlockCase> {
protected:
    // Replaces the fixture's default start, so each case renders with its own block size.
    void SetUp() override { StartAudio(GetParam().block); }
};

// A change of rate set between two blocks is spread linearly over the next block, through zero
// when the direction flips, whatever the block size.
TEST_P(RateRamps, RateChangesRampAcrossTheNextBlock) {
    const int block = GetParam().block;
    AudioSource source;
    source.setClip(audiotest::RampClip(kRampFrames, kScale));
    source.setLoop(true);
    source.setTime(1.0f);
    source.Play();
    RenderFrames(4 * block);
    // The reported time lags behind the head, so the lag is added back to get the frame that the
    // next output sample reads.
    double pos = (source.time() + audiotest::HeardLag()) * kRate;  // the play head
    source.setPitch(-1.0f);
    const size_t start = capture.left.size();
    RenderFrames(block);
    double turn = 0;
    double highest = 0;
    for (int i = 0; i < block; ++i) {
        ASSERT_NEAR(PositionOf(capture.left[start + static_cast<size_t>(i)]), pos, 0.02) << "frame " << i;
        // The strict comparison keeps the first of two equal peaks. With 512 frames the step at i
        // = 255 is 0, so turn is 255 and not 256, which the tolerance of one frame allows.
        if (pos > highest) {
            highest = pos;
            turn = i;
        }
        // The rate for the step after frame i is already that of i + 1, so the last step runs at
        // the full -1. Summed over a block the steps give -1 frame, which leaves the head almost
        // where it began.
        pos += 1.0 + (-2.0) * (i + 1) / block;
    }
    EXPECT_NEAR(turn, block / 2.0, 1.0) << "the direction flips in the middle of the block";
    EXPECT_NEAR((source.time() + audiotest::HeardLag(-1.0)) * kRate, pos, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RateRamps, ::testing::Values(BlockCase{256}, BlockCase{512}, BlockCase{1024}));

TEST_F(SourceTest, TimeIsSetAndReadBack) {
    AudioSource source;
    source.setClip(audiotest::RampClip(kRampFrames, kScale));
    source.setLoop(true);
    source.setTime(1.25f);
    EXPECT_FLOAT_EQ(source.time(), 1.25f);
    RenderFrames(1000);
    EXPECT_FLOAT_EQ(source.time(), 1.25f) << "a stopped source keeps its time";
    source.Play();
    source.setTime(0.5f);
    EXPECT_FLOAT_EQ(source.time(), 0.5f) << "read back before the audio thread ran";
    RenderFrames(4800);
    // No HeardLag is taken off here, unlike in the tests that set the time before Play: a time set
    // on a playing source is expected back as the heard time.
    EXPECT_NEAR(source.time(), 0.6, 1e-6);
    source.setTime(-0.25f);  // a looping clip counts back from its end
    EXPECT_FLOAT_EQ(source.time(), 1.75f);
    // Times past the end wrap by whole clip lengths: 4.5 - 2 x 2 = 0.5.
    source.setTime(4.5f);
    EXPECT_FLOAT_EQ(source.time(), 0.5f);
    source.setLoop(false);
    source.setTime(9.0f);
    // Without looping the time is kept within the clip's 2 s instead of wrapping.
    EXPECT_LE(source.time(), 2.0f);
}

TEST_F(SourceTest, StartsStopsAndJumpsWithoutClicks) {
    AudioSource source;
    source.setClip(audiotest::RampClip(kRampFrames, kScale));
    source.setLoop(true);
    source.setTime(1.6f);
    size_t start = capture.left.size();
    source.Play();  // from 0.64 straight up: would be a click without the ramp
    RenderFrames(2048);
    EXPECT_LT(capture.left[start], 0.01f);
    // The ramp itself climbs less than 0.00001 per frame, so a step near 0.01 can only come from a
    // start, stop or jump.
    EXPECT_LT(MaxStep(start, start + 2048), 0.01f);
    source.setTime(0.2f);  // jumps from ~0.64 to 0.08
    RenderFrames(2048);
    // Measuring from the first start again includes the join between the two renders, where the
    // jump takes effect. A drop of 0.56 must be spread over more than 56 frames to pass.
    EXPECT_LT(MaxStep(start, start + 4096), 0.01f);
    source.Stop();
    RenderFrames(2048);
    EXPECT_LT(MaxStep(start, start + 6144), 0.01f);
    EXPECT_EQ(capture.left.back(), 0.0f);
}

TEST_F(SourceTest, AssigningAClipStopsAndPlayRestarts) {
    AudioSource source;
    source.setClip(audiotest::RampClip(kRampFrames, kScale));
    source.setLoop(true);
    source.Play();
    RenderFrames(24000);
    EXPECT_NEAR(source.time(), 0.5 - audiotest::HeardLag(), 1e-6);
    source.Play();  // already playing: from the beginning
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
    RenderFrames(4800);
    EXPECT_NEAR(source.time(), 0.1 - audiotest::HeardLag(), 1e-6);
    source.setClip(audiotest::ConstantClip(kRate, 0.25f));
    // The source reports the stop at once, before any block has been rendered.
    EXPECT_FALSE(source.isPlaying());
    RenderFrames(4800);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
    EXPECT_EQ(capture.left.back(), 0.0f);
    source.Play();
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f) << "stop rewinds";
}

TEST_F(SourceTest, FallsSilentWhenItsObjectIsDeactivatedOrTheComponentDisabled) {
    Engine engine;
    GameObject& object = GameObject::Create("speaker");
    AudioSource& source = object.AddComponent<AudioSource>();
    source.setClip(audiotest::ConstantClip(kRate, 0.25f));
    source.setLoop(true);
    source.Play();
    RenderFrames(4800);
    ASSERT_TRUE(source.isPlaying());
    object.SetActive(false);
    RenderFrames(4800);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(capture.left.back(), 0.0f);
    object.SetActive(true);
    RenderFrames(480);
    EXPECT_FALSE(source.isPlaying()) << "enabling again does not restart it";
    source.Play();
    // Disabling the component alone has the same effect as deactivating its object, and shows
    // without a render.
    source.setEnabled(false);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(SourceTest, AClipThatDoesNotLoopEnds) {
    AudioSource source;
    source.setClip(audiotest::ConstantClip(kRate / 10, 0.25f));
    source.Play();
    // Half of the 4800-frame clip. The next render goes 2400 frames past its end, after which the
    // time is back at 0.
    RenderFrames(kRate / 20);
    EXPECT_TRUE(source.isPlaying());
    RenderFrames(kRate / 10);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
    EXPECT_EQ(capture.left.back(), 0.0f);
}

TEST_F(SourceTest, OneShotsOverlapAtTheirOwnVolumes) {
    AudioSource source;
    source.setVolume(0.5f);
    auto blip = audiotest::ConstantClip(kRate / 10, 0.2f);
    source.PlayOneShot(blip, 1.0f);
    source.PlayOneShot(blip, 0.5f);
    EXPECT_TRUE(source.isPlaying());
    size_t start = capture.left.size();
    RenderFrames(2400);
    // The source's volume scales the sum of both shots: 0.5 x (0.2 x 1 + 0.2 x 0.5) = 0.15. Frame
    // 1000 lies past the starting fades.
    EXPECT_NEAR(capture.left[start + 1000], 0.5f * (0.2f + 0.1f), 1e-6);
    EXPECT_TRUE(source.isPlaying());
    RenderFrames(4800);
    EXPECT_EQ(capture.left.back(), 0.0f);
    // No clip was ever assigned here, so isPlaying follows the one-shots alone and turns false
    // when the last one ends.
    EXPECT_FALSE(source.isPlaying());
    // Stop cuts a one-shot in progress, with a short fade.
    source.PlayOneShot(audiotest::ConstantClip(kRate, 0.2f));
    RenderFrames(1024);
    source.Stop();
    start = capture.left.size();
    RenderFrames(1024);
    // The fade begins at the level that was playing, 0.5 x 0.2 = 0.1, so the first sample after
    // Stop is still close to it.
    EXPECT_NEAR(capture.left[start], 0.1f, 0.01f);
    EXPECT_EQ(capture.left.back(), 0.0f);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(SourceTest, ClipsAtOtherRatesPlayAtTheirOwnSpeed) {
    AudioSource source;
    source.setClip(audiotest::SineClip(500, 2.0, 0.5f, 24000));
    source.Play();
    const size_t start = capture.left.size();
    RenderFrames(kRate);
    // One second of output uses up 24000 frames of this clip, which is also 1 s of its own time.
    // Reading one clip frame per output frame would give 2 s and 1000 Hz.
    EXPECT_NEAR(source.time(), 1.0 - audiotest::HeardLag(), 1e-5);
    EXPECT_NEAR(audiotest::ZeroCrossingHz(capture.left, start + 1000, start + kRate), 500.0, 0.05);
}

TEST_F(SourceTest, SettersClampAndIgnoreNonsense) {
    AudioSource source;
    source.setVolume(1.5f);
    EXPECT_EQ(source.volume(), 1.0f);
    source.setVolume(-1.0f);
    EXPECT_EQ(source.volume(), 0.0f);
    source.setPitch(5.0f);
    EXPECT_EQ(source.pitch(), 3.0f);
    source.setPitch(-4.0f);
    EXPECT_EQ(source.pitch(), -3.0f);
    // Not-a-number is ignored and not clamped, so the pitch from the call before remains.
    source.setPitch(std::nanf(""));
    EXPECT_EQ(source.pitch(), -3.0f);
    source.setSpatialBlend(0.7f);
    EXPECT_FLOAT_EQ(source.spatialBlend(), 0.7f);
    source.Play();  // no clip: nothing happens
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
}

TEST_F(SourceTest, ARetiredClipIsFreedOnlyAfterTheAudioThreadLetsGo) {
    AudioSource source;
    const std::weak_ptr<const AudioClip> watch = PlayOwnLoop(source);
    source.setClip(audiotest::ConstantClip(kRate, 0.2f));
    // Only the source's assignment has changed; no block has rendered since, so the system must
    // still keep the old clip alive.
    EXPECT_FALSE(watch.expired()) << "the audio thread still plays it (fading out)";
    RenderFrames(1024);
    // Asks for no audio time. After this call the system must have dropped its own reference to
    // the clip whose fade has ended.
    AudioSystem::Instance().Update(0);
    EXPECT_TRUE(watch.expired());
}

// Stop leaves the old play head fading out over the clip for a few milliseconds; a new clip in
// that window must not free the old one under it (blocks shorter than the fade show it).
TEST_F(SourceTest, AClipStaysAliveWhileTheStoppedPlayHeadFadesOut) {
    StopAudio();
    // The audio is restarted with 64-frame blocks, so the fade is still running when the first
    // block after Stop is done.
    StartAudio(64);
    AudioSource source;
    const std::weak_ptr<const AudioClip> watch = PlayOwnLoop(source);
    source.Stop();
    // Stop and the new clip reach the same block, so the old clip has to outlive both changes.
    source.setClip(audiotest::ConstantClip(kRate, 0.2f));
    const size_t start = capture.left.size();
    RenderFrames(64);
    EXPECT_FALSE(watch.expired()) << "the stopped play head still fades out over it";
    RenderFrames(ClipReader::kDeclickFrames);
    AudioSystem::Instance().Update(0);
    EXPECT_TRUE(watch.expired());
    // The first sample is still above half the clip's level of 0.1, which shows that the old clip
    // was really fading and had not been cut.
    EXPECT_GT(capture.left[start], 0.05f);
    EXPECT_EQ(capture.left.back(), 0.0f);
}

}  // namespace

// A source that holds at its ends (a track on a deck): played or turned past an end it stands
// there, still playing and silent, and a rate that turns it back plays on from there. Each case
// is a rate that reaches an end through another of the heads' paths (whole-sample unit step,
// a steady stretched step, a ramp, and backwards).
struct HoldCase {
    float startSeconds;
    float rate;
    // Tells which end the rate leads to, and so also the expected atEnd, the resting time and the
    // direction that turns back.
    bool forwards;
};

class SourceHolds : public SourceTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(SourceHolds, StandsAtTheEndItReachedAndTurnsBack) {
    const HoldCase c = GetParam();
    AudioSource source;
    source.setClip(audiotest::ConstantClip(kRate, 0.25f));  // 1 s
    source.setLoop(false);
    source.setHoldAtEnds(true);
    source.setTime(c.startSeconds);
    source.setPitch(c.rate);
    source.Play();
    RenderFrames(kRate);  // far past the end at any of these rates
    EXPECT_TRUE(source.isPlaying());
    // atEnd means the far end only: a source held at the clip's start reports false.
    EXPECT_EQ(source.atEnd(), c.forwards);
    EXPECT_NEAR(source.time(), c.forwards ? 1.0 : 0.0, 1e-4);
    size_t start = capture.left.size();
    RenderFrames(4096);
    for (size_t i = start; i < capture.left.size(); ++i) ASSERT_EQ(capture.left[i], 0.0f) << "a held head is silent";

    source.setPitch(c.forwards ? -1.0f : 1.0f);  // turned back into the clip
    start = capture.left.size();
    RenderFrames(9600);
    EXPECT_FALSE(source.atEnd());
    // 9600 frames are 0.2 s from the end in question. The tolerance of 0.02 s takes up the
    // distance lost while the rate ramps up from the hold.
    EXPECT_NEAR(source.time(), c.forwards ? 0.8 : 0.2, 0.02);
    // The first 4800 frames are left out. The peak after them must come near the clip's level of
    // 0.25, which shows that the sound is back.
    EXPECT_GT(*std::max_element(capture.left.begin() + static_cast<long>(start) + 4800, capture.left.end()), 0.2f);
}

// The longest way to an end is 0.5 s at rate 2.5, which takes 0.2 s, so the one-second render
// always leaves time standing at the end.
INSTANTIATE_TEST_SUITE_P(Ends, SourceHolds,
                         ::testing::Values(HoldCase{0.9f, 1.0f, true}, HoldCase{0.5f, 2.5f, true},
                                           HoldCase{0.8f, 1.37f, true}, HoldCase{0.1f, -1.0f, false},
                                           HoldCase{0.3f, -3.0f, false}));

// Without setHoldAtEnds the source finishes at the end and does not stand there, so atEnd stays
// false although the clip ran out.
TEST_F(SourceTest, AOneShotClipStillEndsAtItsEnd) {
    AudioSource source;
    source.setClip(audiotest::ConstantClip(kRate / 10, 0.25f));
    source.setLoop(false);
    source.Play();
    RenderFrames(kRate / 2);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.atEnd());
}
