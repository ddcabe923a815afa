/*
 * Checks the two decks by loading the play screen, feeding touches, button presses and slider
 * values, stepping frames of 1/60 s, and reading back the deck, its track and its mixer. A
 * finger's movement on the ring sets targetPitch, which is smoothed into the track's rate; a
 * slider's value goes to the mixer's named parameters. Most tests call LoadPlayScreen before they
 * touch left or right, and saved preferences have to be written before that call to have an
 * effect. HeardDeck also records the mixed output, so that its tests can judge the sound and not
 * just the numbers.
 */
#include "DeckFixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "decks/SliderReadout.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include "platform/audio/AudioMixer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using engine::PlayerPrefs;
using test::DeckTest;

namespace {

// With nothing stored, the decks take different default genres and write them back at once,
// together with a stopped flag.
TEST_F(DeckTest, FirstStartShowsTheDefaultGenresStoppedAndStoresThem) {
    LoadPlayScreen();
    EXPECT_EQ(left->Genre()->name, "One");
    EXPECT_EQ(right->Genre()->name, "Two");
    EXPECT_FALSE(left->IsPlaying());
    EXPECT_FALSE(right->IsPlaying());
    EXPECT_EQ(PlayerPrefs::GetString("Genre_LEFT"), "One");
    EXPECT_EQ(PlayerPrefs::GetString("Genre_RIGHT"), "Two");
    // The default of -1 tells a missing key from a stored 0, so this proves that the flag was
    // written.
    EXPECT_EQ(PlayerPrefs::GetInt("IsPlaying_LEFT", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("IsPlaying_RIGHT", -1), 0);
    // Stopped means running at rate 0, not stopped.
    EXPECT_TRUE(left->track->isPlaying());
    // Stopping sets the rate to 0 while the source goes on running, which keeps the playing
    // position.
    EXPECT_FLOAT_EQ(left->track->pitch(), 0.0f);
    EXPECT_EQ(left->discImage->sprite, "disc_one");
    EXPECT_EQ(left->track->clip()->name(), "t_one");
    // The two sync buttons swap places: the inert one shows while the deck is stopped, the working
    // one while it plays.
    EXPECT_FALSE(left->syncButton->gameObject().activeSelf());
    EXPECT_TRUE(left->syncButtonFake->gameObject().activeSelf());
}

// A name that matches no genre gives the deck its own default, here Two for the right deck, and
// the bad stored name is overwritten with it. The preferences are set before the screen loads
// because the decks read them as it starts.
TEST_F(DeckTest, SavedGenreIsRestoredAndAnUnknownOneFallsBack) {
    PlayerPrefs::SetString("Genre_LEFT", "Three");
    PlayerPrefs::SetString("Genre_RIGHT", "three");  // names compare exactly
    PlayerPrefs::SetInt("IsPlaying_LEFT", 1);        // never restores playback
    LoadPlayScreen();
    EXPECT_EQ(left->Genre()->name, "Three");
    EXPECT_FALSE(left->IsPlaying());
    EXPECT_EQ(right->Genre()->name, "Two");
    EXPECT_EQ(PlayerPrefs::GetString("Genre_RIGHT"), "Two");
}

TEST_F(DeckTest, PlayAndStopKeepTheSourceRunning) {
    LoadPlayScreen();
    left->playStopButton->Press();
    EXPECT_TRUE(left->IsPlaying());
    EXPECT_FLOAT_EQ(left->track->pitch(), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("IsPlaying_LEFT"), 1);
    EXPECT_EQ(left->playStopImage->sprite, "btn_pause");
    EXPECT_TRUE(left->syncButton->gameObject().activeSelf());
    // Sixty frames at rate 1 are one second of track, hence the position near 1.0 below.
    frames(60);
    const float playedTo = left->track->time();
    EXPECT_NEAR(playedTo, 1.0f, 0.05f);
    left->playStopButton->Press();
    EXPECT_FALSE(left->IsPlaying());
    EXPECT_TRUE(left->track->isPlaying());
    frames(30);
    EXPECT_NEAR(left->track->time(), playedTo, 0.02f);  // rate 0 holds the position
    EXPECT_EQ(left->playStopImage->sprite, "btn_play");
}

// The angle grows by 270 degrees per second times the mixer's tempo. At slider 0.5 the tempo is 1,
// so 20 frames turn 270 * 20 / 60 = 90 degrees; at slider 1.0 it is 1.5, which gives 135.
TEST_F(DeckTest, PlayingRecordTurnsWithTheTempo) {
    LoadPlayScreen();
    left->playStopButton->Press();
    const float start = left->angle;
    frames(20);
    EXPECT_NEAR(left->angle - start, 90.0f, 0.01f);  // 270 degrees per second at tempo 0.5
    // The angle counts clockwise while the image's rotation counts the other way, hence the minus
    // sign.
    EXPECT_FLOAT_EQ(left->discImage->GetComponent<engine::RectTransform>()->localRotation, -left->angle);
    left->mixer->tempoSlider->SetValue(1.0f);
    const float before = left->angle;
    frames(20);
    // The angle is kept within 0 to 360, so the plain difference turns negative if the record
    // passes the top in between; adding 360 before fmod gives the true turn either way.
    EXPECT_NEAR(std::fmod(left->angle - before + 360.0f, 360.0f), 135.0f, 0.01f);
    EXPECT_GE(left->angle, 0.0f);
    EXPECT_LE(left->angle, 360.0f);
}

// One touch position, with radiusShare as the distance from the record's centre in shares of
// discRadius, and whether a touch that begins there grabs the record.
struct GrabCase {
    const char* name;
    double radiusShare;
    bool grabs;
};

class Grab : public DeckTest, public ::testing::WithParamInterface<GrabCase> {};

TEST_P(Grab, OnlyTouchesThatBeginInsideTheRingGrab) {
    LoadPlayScreen();
    down(1, onRing(*left, 0, GetParam().radiusShare));
    frame();
    EXPECT_EQ(left->touched, GetParam().grabs);
}

// Both edges are excluded: a share has to be above 0.13 and below 1.0. On a radius of 273 pixels
// the blind zone therefore reaches about 35.5 pixels from the centre. The names become part of the
// test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Bounds, Grab,
                         ::testing::Values(GrabCase{"Centre", 0.0, false}, GrabCase{"InsideBlindZone", 0.12, false},
                                           GrabCase{"BlindZoneEdgeIsExcluded", 0.13, false},
                                           GrabCase{"JustOutsideBlindZone", 0.14, true},
                                           GrabCase{"Middle", 0.5, true}, GrabCase{"JustInside", 0.99, true},
                                           GrabCase{"OuterEdgeIsExcluded", 1.0, false},
                                           GrabCase{"Outside", 1.2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Centre and radius have to be worked out again after a resize. The new width scales the layout by
// two thirds: 355 becomes 236.67 and 273 becomes 182. With stale values the touch at the end would
// miss the record.
TEST_F(DeckTest, RingFollowsTheRecordWhenTheWindowIsResized) {
    LoadPlayScreen();
    EXPECT_FLOAT_EQ(left->discCenter.x, 355.0f);
    EXPECT_FLOAT_EQ(left->discRadius, 273.0f);  // 0.42 of the 650-pixel record
    engine.setScreenSize(1280, 720);
    frame();
    EXPECT_NEAR(left->discCenter.x, 236.67f, 0.01f);
    EXPECT_NEAR(left->discCenter.y, 426.67f, 0.01f);
    EXPECT_NEAR(left->discRadius, 182.0f, 0.01f);
    down(1, onRing(*left, 225, 0.9));  // inside the new ring, outside where the old one was
    frame();
    EXPECT_TRUE(left->touched);
}

// Grabbing is decided where the touch begins. A finger that slides in from outside stays without
// effect, however long it then rests on the ring.
TEST_F(DeckTest, TouchThatBeginsOutsideNeverGrabsEvenOnceOnTheRing) {
    LoadPlayScreen();
    down(1, onRing(*left, 0, 1.5));
    frame();
    move(1, onRing(*left, 0, 0.5));
    frames(3);
    EXPECT_FALSE(left->touched);
}

// A steady finger speed and the track rate it has to settle at.
struct ScratchCase {
    const char* name;
    double degreesPerSecond;  // clockwise positive
    float settledRate;
};

class Scratch : public DeckTest, public ::testing::WithParamInterface<ScratchCase> {};

// The settled rate is the finger's speed divided by the record's own 270 degrees per second,
// limited to 3 in either direction: -540 gives -2, while 1500 would give 5.56 and is held at 3.
// Sixty frames leave the smoothing time to reach the target, so the target and the actual rate can
// be held to the same tolerance.
TEST_P(Scratch, RateSettlesAtTheFingersSpeedOverTheRecordsOwn) {
    LoadPlayScreen();
    scratch(*left, 1, GetParam().degreesPerSecond, 60);
    EXPECT_TRUE(left->touched);
    EXPECT_NEAR(left->targetPitch, GetParam().settledRate, 1e-3);
    EXPECT_NEAR(left->track->pitch(), GetParam().settledRate, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Scratch,
                         ::testing::Values(ScratchCase{"ClockwiseAtPlayingSpeed", 270, 1.0f},
                                           ScratchCase{"AnticlockwiseTwice", -540, -2.0f},
                                           ScratchCase{"SlowClockwise", 135, 0.5f},
                                           ScratchCase{"FastIsCapped", 1500, 3.0f},
                                           ScratchCase{"FastBackwardsIsCapped", -1500, -3.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The grab takes the rate from 1 to 0 within the frame of the touch, without easing. currentPitch
// has to drop along with it: were it left at 1, the next frames would smooth down from there and
// the held record would be heard again.
TEST_F(DeckTest, GrabStopsThePlayingRecordAndItStaysStopped) {
    LoadPlayScreen();
    left->playStopButton->Press();
    frames(5);
    down(1, onRing(*left, 90));
    frame();
    EXPECT_TRUE(left->touched);
    EXPECT_FLOAT_EQ(left->track->pitch(), 0.0f);
    EXPECT_FLOAT_EQ(left->currentPitch, 0.0f) << "the smoothing starts from the rate that plays";
    frames(5);  // held still: nothing swings the rate back up
    EXPECT_FLOAT_EQ(left->track->pitch(), 0.0f);
}

// What the deck sounds like when a finger holds it, on the mix the taps see: a 1 ms level
// envelope from the moment of `mark`.
class HeardDeck : public DeckTest {
protected:
    // Keeps a copy of the first channel of the mix and leaves the samples as they are. Its left is
    // that channel's samples, not the fixture's left deck.
    class Capture : public engine::AudioFilterTap {
    public:
        void OnAudioFilterRead(float* data, int length, int channels) override {
            // The samples are interleaved, so a step of channels stays on the first channel.
            for (int i = 0; i < length; i += channels) left.push_back(data[i]);
        }
        std::vector<float> left;
    };
    void SetUp() override {
        DeckTest::SetUp();
        // The pointer is built on an empty owner, so it refers to capture without owning it and
        // will never delete it. The member has to outlive its registration, which is why TearDown
        // removes the tap.
        engine::AudioSystem::Instance().AddFilterTap(std::shared_ptr<engine::AudioFilterTap>(std::shared_ptr<void>(), &capture));
    }
    void TearDown() override {
        // The tap goes first, so that no audio reaches capture while the base fixture is taken
        // down or after this object is gone.
        engine::AudioSystem::Instance().RemoveFilterTap(&capture);
        DeckTest::TearDown();
    }
    // Remembers a position in the recording; envelope() then starts from there and covers whatever
    // has been recorded up to the time it is called.
    void mark() { marked = capture.left.size(); }
    // Peak level of each millisecond since the mark.
    std::vector<float> envelope() const {
        // Samples per millisecond, rounded down: 48 at 48000 Hz, and 44 at 44100 Hz, where a step
        // is slightly shorter than a millisecond.
        const size_t ms = static_cast<size_t>(engine::AudioSystem::Instance().sampleRate() / 1000);
        std::vector<float> out;
        // A last stretch shorter than a full millisecond is dropped, so the result may be empty
        // right after a mark.
        for (size_t at = marked; at + ms <= capture.left.size(); at += ms) {
            float peak = 0;
            for (size_t i = at; i < at + ms; ++i) peak = std::max(peak, std::fabs(capture.left[i]));
            out.push_back(peak);
        }
        return out;
    }
    // The first millisecond from which on the deck is silent (-100 dB), or -1.
    static int silentFrom(const std::vector<float>& env) {
        // Any louder millisecond resets this to -1, so the result is the start of the silence that
        // lasts to the end, not of a passing gap. For levels 0.5, 0, 0.2, 0, 0 it is 3. An empty
        // envelope or a loud last millisecond gives -1.
        int from = -1;
        for (int i = 0; i < static_cast<int>(env.size()); ++i)
            if (env[static_cast<size_t>(i)] > 1e-5f) from = -1;
            else if (from < 0) from = i;
        return from;
    }
    Capture capture;
    size_t marked = 0;
};

TEST_F(HeardDeck, AGrabbedRecordFallsSilentWithoutASwell) {
    LoadPlayScreen();
    left->playStopButton->Press();
    frames(30);
    mark();
    down(1, onRing(*left, 90));
    frames(10);
    const std::vector<float> env = envelope();
    // Ten frames are about 167 ms; this makes sure that sound was really recorded before its
    // silence is judged.
    ASSERT_GT(env.size(), 150u);
    const int silent = silentFrom(env);
    EXPECT_GE(silent, 0);
    EXPECT_LE(silent, 50) << "ms to silence";
    // It only falls: the level never climbs back by more than a trace.
    for (size_t i = 1; i < env.size(); ++i) EXPECT_LE(env[i], env[i - 1] + 0.01f) << "ms " << i;
}

TEST_F(HeardDeck, ARecordHeldStillAfterAScratchStandsSilent) {
    LoadPlayScreen();
    scratch(*left, 1, 270, 30);
    mark();
    frames(4);  // the target rate reaches 0 after four still frames
    ASSERT_FLOAT_EQ(left->targetPitch, 0.0f);
    // The envelope's length at this moment is the time in milliseconds at which the target reached
    // 0. Subtracting it below measures just the smoothing and fading that follow, without the four
    // frames of waiting.
    const size_t targetZero = envelope().size();
    frames(30);
    const std::vector<float> env = envelope();
    const int silent = silentFrom(env);
    ASSERT_GE(silent, 0) << "a held record must not hold a level";
    EXPECT_LE(silent - static_cast<int>(targetZero), 100) << "ms from the target reaching 0 to silence";
    // Compared exactly, because a tiny leftover rate would still move the position, which has to
    // be identical 30 frames later.
    EXPECT_EQ(left->track->pitch(), 0.0f) << "at rest, not creeping";
    const float time = left->track->time();
    frames(30);
    EXPECT_EQ(left->track->time(), time);
}

// A record set moving slowly from rest has to grow louder gradually. A jump between neighbouring
// milliseconds would be heard as a click.
TEST_F(HeardDeck, SlowMovementFadesInSmoothly) {
    LoadPlayScreen();
    down(1, onRing(*left, 90));
    frame();
    mark();
    // From still to half speed over half a second.
    double a = 90;
    // Each frame moves a little further than the last: 135 * i / 30 degrees per second over 1/60
    // s, from 0.075 degrees in the first frame to 2.25 in the last. Falling angles on the ring are
    // clockwise, so the record speeds up forwards to rate 0.5.
    for (int i = 1; i <= 30; ++i) {
        a -= 135.0 * i / 30 / 60.0;
        move(1, onRing(*left, a));
        frame();
    }
    // Holds the final speed for another half second so that the level settles; the last
    // millisecond then serves as the full level, and no single rise may exceed 15 % of it.
    for (int i = 0; i < 30; ++i) {
        a -= 135.0 / 60.0;
        move(1, onRing(*left, a));
        frame();
    }
    const std::vector<float> env = envelope();
    const float full = env.back();
    ASSERT_GT(full, 0.01f);
    for (size_t i = 1; i < env.size(); ++i)
        EXPECT_LE(env[i] - env[i - 1], 0.15f * full) << "ms " << i << ": a step, not a fade";
}

TEST_F(DeckTest, HoldingStillBringsTheTargetToZeroAfterFourFrames) {
    LoadPlayScreen();
    scratch(*left, 1, 270, 30);
    ASSERT_NEAR(left->targetPitch, 1.0f, 1e-3);
    // Three frames without movement still leave a positive target and the fourth brings it to 0. A
    // short gap between two finger movements therefore doesn't stop the record.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_GT(left->targetPitch, 0.0f) << "still frame " << i;
    }
    frame();
    EXPECT_FLOAT_EQ(left->targetPitch, 0.0f);
    frames(30);
    EXPECT_NEAR(left->track->pitch(), 0.0f, 1e-3);
}

// Near the centre a tiny movement would mean a huge angle, so the deck doesn't measure there. The
// finger keeps its hold and the target stays at -2, even though ten still frames on the ring would
// have brought it to 0.
TEST_F(DeckTest, InsideTheBlindZoneTheLastScratchRateGoesOn) {
    LoadPlayScreen();
    scratch(*left, 1, -540, 30);
    ASSERT_NEAR(left->targetPitch, -2.0f, 1e-3);
    move(1, onRing(*left, 0, 0.05));
    frames(10);
    EXPECT_NEAR(left->targetPitch, -2.0f, 1e-3);
    EXPECT_NEAR(left->track->pitch(), -2.0f, 1e-2);
}

// On release the rate goes straight to 1 or 0 by the playing flag, with no smoothing from the
// scratch rate. pitchVelocity is cleared too, so the next grab doesn't inherit the old movement.
TEST_F(DeckTest, ReleaseSnapsTheRateToThePlayingFlag) {
    LoadPlayScreen();
    left->playStopButton->Press();
    scratch(*left, 1, -540, 20);
    up(1, onRing(*left, 0));
    frame();
    EXPECT_FALSE(left->touched);
    EXPECT_FLOAT_EQ(left->track->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(left->pitchVelocity, 0.0f);

    left->playStopButton->Press();  // stopped
    scratch(*left, 2, 540, 20);
    up(2, onRing(*left, 0));
    frame();
    EXPECT_FLOAT_EQ(left->track->pitch(), 0.0f);
}

// The buttons change the playing flag while a finger holds the record, but the finger goes on
// ruling the rate and sync stays unavailable until release.
TEST_F(DeckTest, PlayWhileHeldLeavesTheInertSyncButton) {
    LoadPlayScreen();
    scratch(*left, 1, 270, 5);
    left->playStopButton->Press();
    EXPECT_TRUE(left->IsPlaying());
    EXPECT_FALSE(left->syncButton->gameObject().activeSelf());
    EXPECT_TRUE(left->syncButtonFake->gameObject().activeSelf());
    left->playStopButton->Press();  // stop while held: the scratch rate stays
    EXPECT_NE(left->track->pitch(), 0.0f);
}

TEST_F(DeckTest, TwoFingersScratchTwoDecksAtOnce) {
    LoadPlayScreen();
    double a = 90;
    down(1, onRing(*left, a));
    down(2, onRing(*right, a));
    frame();
    for (int i = 0; i < 60; ++i) {
        a -= 4.5;
        move(1, onRing(*left, a));
        // Starts at 90 like the other finger and then rises by 4.5 degrees per frame as that one
        // falls, so the first move makes no jump and the speeds are 270 and -270 degrees per
        // second.
        move(2, onRing(*right, 180 - a));  // the mirror image: anticlockwise
        frame();
    }
    EXPECT_NEAR(left->track->pitch(), 1.0f, 1e-3);
    EXPECT_NEAR(right->track->pitch(), -1.0f, 1e-3);
    EXPECT_EQ(left->touchFinger, 1);
    EXPECT_EQ(right->touchFinger, 2);
}

// While isInCollection is set the deck skips both touch and turning, though its playing flag stays
// on. Once the flag is cleared the record turns again without another press, even with the finger
// still down.
TEST_F(DeckTest, SuspendedDeckIgnoresTouchesAndStandsStill) {
    LoadPlayScreen();
    left->playStopButton->Press();
    left->isInCollection = true;
    const float angle = left->angle;
    down(1, onRing(*left, 90));
    frames(10);
    EXPECT_FALSE(left->touched);
    EXPECT_FLOAT_EQ(left->angle, angle);
    left->isInCollection = false;
    frame();
    EXPECT_GT(left->angle, angle);
}

// The shown angle changes only when the new time is far enough from the current one: 0.04 s leaves
// it alone and 0.06 s moves it. This keeps small corrections from making the record twitch. A time
// past the end wraps round, so length + 1 lands at 1 s.
TEST_F(DeckTest, SyncToTimeJumpsTheRecordOnlyForARealJump) {
    LoadPlayScreen();
    const float length = static_cast<float>(left->track->clip()->length());
    left->track->setTime(2.0f);
    frame();
    const float angle = left->angle;
    left->SyncToTime(left->track->time() + 0.04f);
    EXPECT_FLOAT_EQ(left->angle, angle);
    left->SyncToTime(left->track->time() + 0.06f);
    EXPECT_NE(left->angle, angle);
    left->SyncToTime(length + 1.0f);
    frame();
    EXPECT_NEAR(left->track->time(), 1.0f, 0.01f);
    // Across the loop's end the distance is short: no jump shown.
    left->track->setTime(length - 0.01f);
    frame();
    const float before = left->angle;
    // From 0.01 s before the end to 0.02 s after the start is 0.03 s round the loop, below the
    // limit, although the plain difference is nearly the whole length.
    left->SyncToTime(0.02f);
    EXPECT_FLOAT_EQ(left->angle, before);
}

// One slider position and the mixer parameters it has to produce; the filter slider has two, since
// it writes both HS and LS.
struct MixerCase {
    const char* name;
    int slider;  // 0 tempo, 1 pitch, 2 reverb, 3 filter
    float value;
    std::vector<std::pair<const char*, float>> expected;
};

class MixerChannel : public DeckTest, public ::testing::WithParamInterface<MixerCase> {};

TEST_P(MixerChannel, SliderWritesTheMixerParameters) {
    LoadPlayScreen();
    MixerHandler& m = *left->mixer;
    // The order has to match the numbering in MixerCase::slider.
    engine::Slider* sliders[] = {m.tempoSlider.getOrNull(), m.pitchSlider.getOrNull(), m.reverbSlider.getOrNull(),
                                 m.filterSlider.getOrNull()};
    sliders[GetParam().slider]->SetValue(GetParam().value);
    for (auto [parameter, value] : GetParam().expected) {
        float actual = 0;
        ASSERT_TRUE(m.discMixer->GetFloat(parameter, actual)) << parameter;
        EXPECT_NEAR(actual, value, 1e-3) << parameter;
    }
}

// Tempo is the slider value plus 0.5, and reverb at full is -1000. The filter is split at its
// centre: the lower half brings LS from 22000 down to 1000 with HS resting at 10, so -0.5 gives
// 22000 - 0.5 * 21000 = 11500; the upper half raises HS to 3010 with LS resting at 22000.
INSTANTIATE_TEST_SUITE_P(
    Sliders, MixerChannel,
    ::testing::Values(MixerCase{"TempoCentre", 0, 0.5f, {{"Tempo", 1.0f}}},
                      MixerCase{"TempoFull", 0, 1.0f, {{"Tempo", 1.5f}}},
                      MixerCase{"PitchLow", 1, 0.0f, {{"Pitch", 0.5f}}},
                      MixerCase{"ReverbFull", 2, 1.0f, {{"Reverb", -1000.0f}}},
                      MixerCase{"FilterLowPassEnd", 3, -1.0f, {{"HS", 10.0f}, {"LS", 1000.0f}}},
                      MixerCase{"FilterHighPassEnd", 3, 1.0f, {{"HS", 3010.0f}, {"LS", 22000.0f}}},
                      MixerCase{"FilterHalfLow", 3, -0.5f, {{"HS", 10.0f}, {"LS", 11500.0f}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each readout on the play screen tells what its slider did to the deck's mixer: the number in
// the label read back against the parameter the mixer holds (not against a second copy of the
// slider mapping).
TEST_F(DeckTest, ReadoutsTellWhatTheMixerGot) {
    LoadPlayScreen();
    std::vector<SliderReadout*> readouts;
    for (const auto& root : engine::Engine::Current().scenes().activeScene()->roots())
        root->GetComponentsInChildren<SliderReadout>(readouts, true);
    auto readoutOf = [&](const engine::Slider* slider) -> SliderReadout* {
        for (SliderReadout* r : readouts)
            if (r->slider.getOrNull() == slider) return r;
        return nullptr;
    };
    MixerHandler& m = *left->mixer;
    auto parameter = [&](const char* name) {
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and can't be
        // used in a lambda that returns a double.
        float v = 0;
        EXPECT_TRUE(m.discMixer->GetFloat(name, v)) << name;
        return static_cast<double>(v);
    };
    // The label's number (the unit and the k of kilohertz stripped).
    auto number = [](const std::string& text) -> double {
        size_t at = text.find_first_of("+-0123456789");
        // A label without a number yields NAN, which fails every EXPECT_NEAR, so an empty readout
        // can't pass.
        if (at == std::string::npos) return NAN;
        const double v = std::strtod(text.c_str() + at, nullptr);
        return text.find('k') != std::string::npos ? v * 1000 : v;
    };
    // The truth is a function because it has to read the mixer after the slider was set, not when
    // the table is built.
    struct Case {
        engine::Slider* slider;
        float value;
        std::function<double()> truth;  // what the label's number must say
        double tolerance;
    };
    // Each formula turns the mixer's value into the unit of the label. Tempo 1.12 reads as +12
    // percent, a pitch ratio of 2 as 12 semitones, and reverb -6670 as (-6670 + 10000) / 90 = 37
    // percent. The tolerances leave room for the rounding in the label.
    const Case cases[] = {
        {m.tempoSlider.getOrNull(), 0.62f, [&] { return (parameter("Tempo") - 1) * 100; }, 0.5},
        {m.tempoSlider.getOrNull(), 0.13f, [&] { return (parameter("Tempo") - 1) * 100; }, 0.5},
        {m.pitchSlider.getOrNull(), 0.9f, [&] { return 12 * std::log2(parameter("Pitch")); }, 0.05},
        {m.pitchSlider.getOrNull(), 0.2f, [&] { return 12 * std::log2(parameter("Pitch")); }, 0.05},
        {m.reverbSlider.getOrNull(), 0.37f, [&] { return (parameter("Reverb") + 10000) / 90; }, 0.5},
        {m.filterSlider.getOrNull(), -0.6f, [&] { return parameter("LS"); }, 60},
        {m.filterSlider.getOrNull(), 0.3f, [&] { return parameter("HS"); }, 5},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.slider, nullptr);
        SliderReadout* readout = readoutOf(c.slider);
        ASSERT_NE(readout, nullptr);
        c.slider->SetValue(c.value);
        // Read with no frame in between, so the label has to follow the slider at once.
        const std::string text = readout->label->text;
        EXPECT_NEAR(number(text), c.truth(), c.tolerance) << "slider at " << c.value << " reads '" << text << "'";
    }
}

// Loading the screen leaves reverb at its lowest value. Syncing then copies the tempo slider, and
// the copied 0.8 also has to reach this deck's mixer as 1.3; the pitch stays at its centre.
TEST_F(DeckTest, InitResetsTheChannelAndSyncCopiesOnlyTheTempo) {
    LoadPlayScreen();
    float value = 0;
    ASSERT_TRUE(left->mixer->discMixer->GetFloat("Reverb", value));
    EXPECT_FLOAT_EQ(value, -10000.0f);
    right->mixer->tempoSlider->SetValue(0.8f);
    right->mixer->pitchSlider->SetValue(0.1f);
    left->mixer->SyncMainSliders(*right->mixer);
    EXPECT_FLOAT_EQ(left->mixer->tempoSlider->value(), 0.8f);
    EXPECT_FLOAT_EQ(left->mixer->pitchSlider->value(), 0.5f);
    ASSERT_TRUE(left->mixer->discMixer->GetFloat("Tempo", value));
    EXPECT_NEAR(value, 1.3f, 1e-5);
}

// The tempo of the first visit must not survive in the mixer; slider and parameter both have to be
// back at neutral, or the sound would differ from what the slider shows.
TEST_F(DeckTest, ASecondVisitStartsWithNeutralMixers) {
    LoadPlayScreen();
    left->mixer->tempoSlider->SetValue(0.9f);
    LoadPlayScreen();
    float tempo = 0;
    ASSERT_TRUE(left->mixer->discMixer->GetFloat("Tempo", tempo));
    EXPECT_FLOAT_EQ(tempo, 1.0f);
    EXPECT_FLOAT_EQ(left->mixer->tempoSlider->value(), 0.5f);
}

// A second mixer attached to the deck receives the filter values as well: at 0.5, HS is 10 + 0.5 *
// 3000 = 1510.
TEST_F(DeckTest, EffectsMixerGetsTheSameValues) {
    LoadPlayScreen();
    engine::AudioMixer* effects = engine::AudioSystem::Instance().CreateMixer("TestEffects");
    left->mixer->effectsMixer = effects;
    left->mixer->Init(DiscSide::LEFT);
    left->mixer->filterSlider->SetValue(0.5f);
    float hs = 0;
    ASSERT_TRUE(effects->GetFloat("HS", hs));
    EXPECT_FLOAT_EQ(hs, 1510.0f);
    left->mixer->effectsMixer = nullptr;
}

// Tests the smoothing alone, without a deck. velocity is carried from call to call and has to be
// kept between frames. One second is twenty times the smoothing time of 0.05 s, enough to arrive
// at the target; passing it on the way would make a scratch briefly run too fast.
TEST(ScratchSmoothing, ReachesTheTargetWithoutOvershoot) {
    float velocity = 0;
    float x = 0;
    for (int i = 0; i < 60; ++i) {
        x = engine::SmoothDamp(x, 1.0f, velocity, 0.05f, 1.0f / 60);
        EXPECT_LE(x, 1.0f);
    }
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_NEAR(velocity, 0.0f, 1e-4);
}

}  // namespace
