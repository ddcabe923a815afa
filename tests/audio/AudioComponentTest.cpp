// Sound and music triggers and the ambient repeater.
#include "AudioServicesFixture.h"

#include "audio/AmbientSound.h"
#include "audio/AudioComponent.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"

using test::AudioServicesTest;

namespace {

// Sound effects are checked through the mixed output, music through the manager's sources. Blips
// divides the output by 40, which is 0.1 × 400, so two overlapping blips give 80 and count as 2. A
// call to it also starts a new measuring span, so a second call without a frame between them finds
// nothing.
class TriggerTest : public AudioServicesTest {
protected:
    // A trigger on a fresh object, set up before it wakes (as the editor's fields are).
    AudioComponent& Trigger(const std::function<void(AudioComponent&)>& setUp, const std::string& name = "Trigger") {
        // Inactive while the component is added, so its wake-up code runs at the second SetActive
        // and sees the fields setUp wrote.
        engine::GameObject& go = engine::GameObject::Create(name);
        go.SetActive(false);
        auto& t = go.AddComponent<AudioComponent>();
        setUp(t);
        go.SetActive(true);
        return t;
    }
    engine::AudioSource& music(size_t i) { return *AudioManager::Instance().musicSources().at(i); }
    // A short one-shot: a play of it shows in the output as about 0.1 × 400 per side.
    engine::AudioClipPtr blip = engine::AudioClip::FromSamples("blip", 1, audiotest::kRate, std::vector<float>(400, 0.1f));
    engine::AudioClipPtr a = Loop("a"), b = Loop("b");
    // How many blips the last frames played.
    int Blips() { return static_cast<int>(std::lround(OutputSinceLastCall() / 40.0)); }
};

TEST_F(TriggerTest, AllClipsKeepsEachClipOnceAndRandomClipPicksThemEvenly) {
    auto& t = Trigger([&](AudioComponent& c) {
        c.clip = a;
        c.altClips = {a, b, nullptr, b};
    });
    ASSERT_EQ(t.AllClips(), (std::vector<engine::AudioClipPtr>{a, b}));
    int picksOfA = 0;
    // The distinct clips are a and b, so about half of 2000 picks are a. If the null entry and the
    // duplicates were drawn from too, a would come up 2 times in 5, about 800, outside the
    // tolerance of 100.
    for (int i = 0; i < 2000; ++i) picksOfA += t.RandomClip() == a;
    EXPECT_NEAR(picksOfA, 1000, 100);
    auto& empty = Trigger([](AudioComponent& c) { c.altClips = {nullptr}; });
    EXPECT_TRUE(empty.AllClips().empty());
    EXPECT_EQ(empty.RandomClip(), nullptr);
    empty.Execute();  // a sound trigger without a clip plays nothing
}

TEST_F(TriggerTest, AMusicTriggerWhoseClipPlaysStopsTheRestAndUpdatesItsOwn) {
    AudioManager::Instance().PlayMusic(a, 0.5f, false);
    AudioManager::Instance().PlayMusic(b, 0.5f, true);
    frames(30);
    // Position after 30 frames; a restart would put the later reading back near zero, below this.
    const float t = music(0).time();
    auto& trigger = Trigger([&](AudioComponent& c) {
        c.type = AudioComponent::AudioType::Music;
        c.clip = a;
        c.volume = 0.9f;
        c.loop = true;
        c.stopOtherMusic = true;
    });
    trigger.Execute();
    frame();
    EXPECT_TRUE(music(0).isPlaying());
    EXPECT_GT(music(0).time(), t) << "its own clip does not restart";
    EXPECT_FLOAT_EQ(music(0).volume(), 0.9f);
    EXPECT_TRUE(music(0).loop());
    EXPECT_FALSE(music(1).isPlaying());
}

TEST_F(TriggerTest, ASoundTriggerCanStopOtherMusicBeforeItPlays) {
    AudioManager::Instance().PlayMusic(a, 0.5f, true);
    AudioManager::Instance().PlayMusic(b, 0.5f, true);
    auto& trigger = Trigger([&](AudioComponent& c) {
        c.clip = blip;
        c.altClips = {a};
        c.stopOtherMusic = true;
    });
    trigger.Execute();
    EXPECT_TRUE(music(0).isPlaying()) << "a is one of the trigger's own clips";
    EXPECT_FALSE(music(1).isPlaying());
}

TEST_F(TriggerTest, AMusicTriggerWithoutAClipIsReported) {
    engine::LogCapture log;
    Trigger([](AudioComponent& c) { c.type = AudioComponent::AudioType::Music; }).Execute();
    EXPECT_TRUE(AudioManager::Instance().musicSources().empty());
    EXPECT_TRUE(log.contains("a music trigger without a clip"));
}

TEST_F(TriggerTest, PlaysOnceAtStartAndOnEveryClickOfEachAttachedButton) {
    engine::GameObject& buttons = engine::GameObject::Create("Buttons");
    auto& one = buttons.CreateChild("One").AddComponent<engine::Button>();
    auto& two = buttons.CreateChild("Two").AddComponent<engine::Button>();
    auto& trigger = Trigger([&](AudioComponent& c) {
        c.clip = blip;
        c.executeOnStart = true;
        // The null entry must be skipped, while the repeated button is kept as a second
        // subscription, which is why one press of it counts 2 blips.
        c.onClickAttachment = {&one, nullptr, &two, &two};
    });
    frame();
    EXPECT_EQ(Blips(), 1) << "at start";
    one.Press();
    frame();
    EXPECT_EQ(Blips(), 1);
    two.Press();
    frame();
    EXPECT_EQ(Blips(), 2) << "a button listed twice plays twice";
    // A destroyed trigger is never called again.
    engine::DestroyImmediate(trigger.gameObject());
    // The button outlives the trigger, so pressing it now checks that the destroyed trigger took
    // its handler off onClick.
    one.Press();
    frame();
    EXPECT_EQ(Blips(), 0);
    EXPECT_EQ(one.onClick.Count(), 0);
}

TEST_F(TriggerTest, MutingSilencesTriggersOfThatKindOnly) {
    auto& sound = Trigger([&](AudioComponent& c) { c.clip = blip; });
    auto& song = Trigger([&](AudioComponent& c) {
        c.type = AudioComponent::AudioType::Music;
        c.clip = a;
        c.volume = 0.7f;
    });
    AudioManager::Instance().SetMuteSounds(true);
    sound.Execute();
    song.Execute();
    frame();
    EXPECT_FLOAT_EQ(music(0).volume(), 0.7f);
    AudioManager::Instance().SetMuteSounds(false);
    AudioManager::Instance().SetMuteMusic(true);
    EXPECT_EQ(music(0).volume(), 0.0f);
    EXPECT_FLOAT_EQ(sound.volume, 1.0f) << "the triggers themselves are unchanged";
}

// Adds the repeater to the trigger fixture, whose blip makes its plays countable frame by frame.
class AmbientTest : public TriggerTest {
protected:
    AmbientSound& Ambient(float minInterval, float maxInterval, bool withTrigger = true) {
        engine::GameObject& go = engine::GameObject::Create("Ambient");
        go.SetActive(false);
        if (withTrigger) go.AddComponent<AudioComponent>().clip = blip;
        auto& ambient = go.AddComponent<AmbientSound>();
        ambient.minInterval = minInterval;
        ambient.maxInterval = maxInterval;
        go.SetActive(true);
        return ambient;
    }
    // Frame numbers (from 1) in which the ambient sound played.
    std::vector<int> PlayFrames(int count) {
        std::vector<int> at;
        // Drops output left from earlier frames, which would otherwise be counted in frame 1.
        OutputSinceLastCall();
        for (int f = 1; f <= count; ++f) {
            frame();
            if (Blips() > 0) at.push_back(f);
        }
        return at;
    }
};

TEST_F(AmbientTest, RepeatsAtItsIntervalInGameTimeFromTheFirstFrame) {
    struct Case {
        double timeScale;
        std::vector<int> frames;
    };
    // At 60 frames a second a 2 second pause lasts 120 frames. It begins in frame 1, so the plays
    // fall in 121, 241 and 361; at half speed the same pause takes 240 frames, giving 241 and 481.
    for (const Case& c : {Case{1.0, {121, 241, 361}}, Case{0.5, {241, 481}}}) {
        SCOPED_TRACE(c.timeScale);
        engine.clock().setTimeScale(c.timeScale);
        auto& ambient = Ambient(2, 2);
        // Runs 10 frames past the last expected play, 370 and 490 in all, so a stray play just
        // after it would also show.
        EXPECT_EQ(PlayFrames(static_cast<int>(c.frames.size()) * static_cast<int>(120 / c.timeScale) + 10), c.frames);
        engine::DestroyImmediate(ambient.gameObject());
    }
}

TEST_F(AmbientTest, AZeroSecondPauseStillWaitsAFrame) {
    Ambient(0, 0);  // starts in frame 1: the first pause ends in frame 2
    EXPECT_EQ(PlayFrames(4), (std::vector<int>{2, 3, 4}));
}

TEST_F(AmbientTest, RandomPausesStayWithinTheIntervalsAndStopWithTheObject) {
    auto& ambient = Ambient(1, 0.5f);  // given backwards: still 0.5 to 1 second
    const auto at = PlayFrames(600);
    // Even at the widest accepted spacing of 61 frames, nine plays need about 550 of the 600
    // frames.
    ASSERT_GE(at.size(), 9u);
    for (size_t i = 1; i < at.size(); ++i) {
        // 0.5 to 1 second is 30 to 60 frames, with one frame of slack either way for rounding to
        // whole frames.
        EXPECT_GE(at[i] - at[i - 1], 29);
        EXPECT_LE(at[i] - at[i - 1], 61);
    }
    ambient.gameObject().SetActive(false);
    ambient.gameObject().SetActive(true);
    // 120 frames are 2 seconds, twice the longest pause, so a restarted repeater would have been
    // heard.
    EXPECT_TRUE(PlayFrames(120).empty()) << "not started again when the object comes back";
}

TEST_F(AmbientTest, WithoutATriggerItDoesNotStart) {
    engine::LogCapture log;
    // Zero intervals would make a running repeater play from frame 2, so five frames are enough.
    Ambient(0, 0, false);
    EXPECT_TRUE(PlayFrames(5).empty());
    EXPECT_TRUE(log.contains("no AudioComponent"));
}

}  // namespace
