// The audio manager: pooled sources, the per-clip volume memory and the two mute switches.
#include "AudioServicesFixture.h"

#include "audio/AudioSettingsButton.h"
#include "catalogue/PlayerPrefsUtility.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"

using test::AudioServicesTest;

namespace {

// The tests pick music sources by index, in the order the manager made them, so on a fresh manager
// the first PlayMusic lands on source(0).
class AudioManagerTest : public AudioServicesTest {
protected:
    // Asked for afresh on use, since Instance makes a new manager once the old one is destroyed
    // and a kept reference would dangle.
    AudioManager& manager() { return AudioManager::Instance(); }
    engine::AudioSource& source(size_t i) { return *manager().musicSources().at(i); }
    engine::AudioClipPtr a = Loop("a"), b = Loop("b"), c = Loop("c");
};

TEST_F(AudioManagerTest, InstanceMakesOneKeptManagerWithNamedPooledSources) {
    AudioManager& first = manager();
    EXPECT_EQ(&manager(), &first);
    EXPECT_EQ(first.gameObject().name(), "Auto_AudioManager");
    EXPECT_EQ(first.gameObject().scene(), &engine.scenes().dontDestroyOnLoadScene());
    first.PlayMusic(a, 1, true);
    first.PlaySound(a, 1);
    // One source for the music and one for the sound, both children of the manager's object, so
    // they survive a scene load along with it.
    ASSERT_EQ(first.gameObject().childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(first.gameObject().child(i).name(), "Auto_AudioSource");
        EXPECT_EQ(first.gameObject().child(i).GetComponent<engine::AudioSource>()->spatialBlend(), 0.0f);
    }
    Load([](engine::Scene& s) { s.CreateObject("Other"); });
    frame();
    EXPECT_EQ(&manager(), &first) << "the manager survives a scene load";
    EXPECT_TRUE(source(0).isPlaying());
}

TEST_F(AudioManagerTest, ASecondLiveManagerRemovesItself) {
    AudioManager& first = manager();
    first.SetMuteMusic(true);
    engine::LogCapture log;
    engine::GameObject& other = engine::GameObject::Create("SomeOtherName");
    // On an active object AddComponent wakes the component at once, so the duplicate is gone by
    // the next line without a frame running. The returned reference is not kept, as it would refer
    // to a removed component.
    other.AddComponent<AudioManager>();
    EXPECT_EQ(other.GetComponent<AudioManager>(), nullptr);
    EXPECT_TRUE(other.alive()) << "only the manager goes, not the object it was put on";
    EXPECT_EQ(&manager(), &first);
    EXPECT_TRUE(manager().MuteMusic());
    EXPECT_TRUE(log.contains("removes itself"));
}

TEST_F(AudioManagerTest, MutingMusicSilencesWithoutStoppingAndUnmutingRestoresEachVolume) {
    manager().PlayMusic(a, 0.8f, true);
    manager().PlayMusic(b, 0.3f, true);
    frames(30);
    manager().SetMuteMusic(true);
    frames(30);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(source(i).isPlaying());
        EXPECT_EQ(source(i).volume(), 0.0f);
    }
    // Taken while muted: a paused or stopped source would not move past it in the 10 frames that
    // follow.
    const float before = source(0).time();
    OutputSinceLastCall();
    frames(10);
    EXPECT_LT(OutputSinceLastCall(), 1e-3) << "muted music is silent";
    EXPECT_GT(source(0).time(), before) << "and keeps its place moving";
    manager().SetMuteMusic(false);
    // Both sources stood at volume 0, so 0.8 and 0.3 must come from the per-clip memory.
    EXPECT_FLOAT_EQ(source(0).volume(), 0.8f);
    EXPECT_FLOAT_EQ(source(1).volume(), 0.3f);
    // The default of -1 makes a key that was never written fail here instead of passing as
    // unmuted.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Mute_Music", -1), 0);
}

TEST_F(AudioManagerTest, MusicAskedForWhileMutedStartsSilentAndUnmutesAtItsVolume) {
    manager().SetMuteMusic(true);
    manager().PlayMusic(a, 1.5f, false);
    EXPECT_TRUE(source(0).isPlaying());
    EXPECT_EQ(source(0).volume(), 0.0f);
    EXPECT_EQ(manager().CachedVolume(a), 1.5f) << "the memory keeps what was asked";
    manager().SetMuteMusic(false);
    EXPECT_EQ(source(0).volume(), 1.0f) << "applied clamped";
}

TEST_F(AudioManagerTest, AClipAlreadySoundingTakesOnlyTheNewVolumeAndLooping) {
    manager().PlayMusic(a, 0.5f, false);
    frames(60);
    const float t = source(0).time();
    manager().PlayMusic(a, 0.2f, true);
    frame();
    EXPECT_EQ(manager().musicSources().size(), 1u);
    EXPECT_GT(source(0).time(), t) << "not restarted";
    EXPECT_FLOAT_EQ(source(0).volume(), 0.2f);
    EXPECT_TRUE(source(0).loop());
}

TEST_F(AudioManagerTest, StoppedSourcesAreReusedAndTheirOwnClipRestartsOnThem) {
    manager().PlayMusic(a, 1, true);
    manager().PlayMusic(b, 1, true);
    manager().PlayMusic(c, 1, true);
    ASSERT_EQ(manager().musicSources().size(), 3u);
    frames(30);
    // All three sources stop but keep their clips, which is how b finds source 1 again below.
    manager().StopAllMusic({});
    frame();
    // b's source restarts from the beginning although a's stopped source comes first.
    manager().PlayMusic(b, 1, true);
    EXPECT_TRUE(source(1).isPlaying());
    // Exactly 0 because no frame has run since PlayMusic, while the 30 frames before the stop had
    // moved the position on.
    EXPECT_EQ(source(1).time(), 0.0f);
    EXPECT_FALSE(source(0).isPlaying());
    // A new clip takes the first stopped source; a new source only when all play.
    const auto d = Loop("d");
    // Sources 0 and 2 are stopped here. d takes 0 and replaces a's clip, so a no longer has a
    // source of its own and the next call puts it on 2. With all three playing, e then needs a
    // fourth.
    manager().PlayMusic(d, 1, true);
    EXPECT_EQ(source(0).clip(), d);
    manager().PlayMusic(a, 1, true);
    EXPECT_EQ(source(2).clip(), a);
    EXPECT_EQ(manager().musicSources().size(), 3u);
    manager().PlayMusic(Loop("e"), 1, true);
    EXPECT_EQ(manager().musicSources().size(), 4u);
}

TEST_F(AudioManagerTest, StopAllMusicKeepsOnlyTheExceptedClips) {
    manager().PlayMusic(a, 1, true);
    manager().PlayMusic(b, 1, true);
    manager().StopAllMusic({a});
    EXPECT_TRUE(source(0).isPlaying());
    EXPECT_FALSE(source(1).isPlaying());
    manager().StopAllMusic({});
    EXPECT_FALSE(source(0).isPlaying());
}

TEST_F(AudioManagerTest, PlayMusicWithoutAClipDoesNothingAndSaysSo) {
    engine::LogCapture log;
    manager().PlayMusic(nullptr, 1, true);
    EXPECT_TRUE(manager().musicSources().empty());
    EXPECT_FALSE(manager().CachedVolume(nullptr).has_value());
    EXPECT_TRUE(log.contains("PlayMusic without a clip"));
}

TEST_F(AudioManagerTest, MutingSoundsCutsTheSoundInProgressAndLaterSoundsAreSilent) {
    // Two seconds long, so silence a few frames later comes from the mute and not from the clip's
    // end.
    manager().PlaySound(Loop("long", 2.0), 1);
    frame();
    EXPECT_GT(OutputSinceLastCall(), 1.0);
    manager().SetMuteSounds(true);
    // The cut sound may still be fading in these frames, so their output is thrown away before
    // measuring.
    frames(2);
    OutputSinceLastCall();
    frame();
    EXPECT_LT(OutputSinceLastCall(), 1e-3);
    manager().PlaySound(a, 1);
    frames(3);
    EXPECT_LT(OutputSinceLastCall(), 1e-3);
    manager().PlaySound(nullptr, 1);  // no clip: nothing, no error
}

// The switch is the person's setting and is stored; the recorder's mute is not.
TEST_F(AudioManagerTest, TheSoundSwitchIsStoredAndATemporaryMuteNeverIs) {
    struct Case {
        bool personMuted;
    };
    // Both settings are run because lifting the temporary mute must return to the person's choice.
    // If lifting it simply unmuted, the false case would still pass and only the true case would
    // fail.
    for (const Case& c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.personMuted);
        manager().SetMuteSounds(c.personMuted);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("Mute_Sounds", -1), c.personMuted ? 1 : 0);
        manager().SetTemporarySoundMute(true);
        frame();  // the cut sound fades out within it
        OutputSinceLastCall();
        manager().PlaySound(a, 1);
        frames(2);
        EXPECT_LT(OutputSinceLastCall(), 1e-3) << "silent while the temporary mute is on";
        EXPECT_EQ(manager().MuteSounds(), c.personMuted) << "the switch still shows the person's setting";
        manager().SetTemporarySoundMute(false);
        // If lifting the temporary mute had written its own state, the true case would read 0
        // here.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("Mute_Sounds", -1), c.personMuted ? 1 : 0);
        // Ends the sound asked for during the temporary mute, which could otherwise be measured
        // together with the next one.
        manager().StopSounds();
        frames(2);
        OutputSinceLastCall();
        manager().PlaySound(a, 1);
        frames(2);
        EXPECT_EQ(OutputSinceLastCall() > 1.0, !c.personMuted) << "afterwards the person's setting holds";
    }
}

TEST_F(AudioManagerTest, BothSwitchesAreReadBackByTheNextManager) {
    manager().SetMuteSounds(true);
    manager().SetMuteMusic(true);
    // A fresh run: the manager goes, the store stays.
    AudioManager* old = &manager();
    // With the object destroyed, the next manager() call has to build a new manager, whose
    // switches can only come from the store.
    engine::DestroyImmediate(old->gameObject());
    frame();
    EXPECT_TRUE(manager().MuteSounds());
    EXPECT_TRUE(manager().MuteMusic());
}

// Tests the button against the real manager, so a click is followed all the way to the stored
// switch. Status means audible, the opposite of the manager's muted flags.
class AudioSettingsButtonTest : public AudioManagerTest {
protected:
    AudioSettingsButton& Make(AudioComponent::AudioType type) {
        engine::GameObject& go = engine::GameObject::Create("Switch");
        auto& image = go.AddComponent<engine::Image>();
        engine::GameObject& on = go.CreateChild("On");
        engine::GameObject& off = go.CreateChild("Off");
        go.SetActive(false);  // the editor's fields are set before the switch is enabled
        auto& button = go.AddComponent<AudioSettingsButton>();
        button.audioType = type;
        button.targetImage = &image;
        button.spriteOn = "music_on";
        button.spriteOff = "music_off";
        button.labelOn = &on;
        button.labelOff = &off;
        go.SetActive(true);
        return button;
    }
    static void ExpectShows(const AudioSettingsButton& b, bool audible) {
        EXPECT_EQ(b.Status(), audible);
        EXPECT_EQ(b.targetImage->sprite, audible ? b.spriteOn : b.spriteOff);
        EXPECT_EQ(b.labelOn->activeSelf(), audible);
        EXPECT_EQ(b.labelOff->activeSelf(), !audible);
    }
};

TEST_F(AudioSettingsButtonTest, AClickFlipsTheSwitchAndTheViewAndASecondOneFlipsThemBack) {
    for (auto type : {AudioComponent::AudioType::Sound, AudioComponent::AudioType::Music}) {
        SCOPED_TRACE(ToString(type));
        auto& button = Make(type);
        // Asks the manager directly, so the button is not judged by its own Status alone.
        auto muted = [&] {
            return type == AudioComponent::AudioType::Music ? manager().MuteMusic() : manager().MuteSounds();
        };
        ExpectShows(button, true);
        button.OnClick();
        EXPECT_TRUE(muted());
        ExpectShows(button, false);
        // The default of false cannot pass here, so the key must have been written, and it must be
        // the one for this type.
        EXPECT_EQ(PlayerPrefsUtility::Get<bool>(type == AudioComponent::AudioType::Music ? "Mute_Music" : "Mute_Sounds", false), true);
        button.OnClick();
        EXPECT_FALSE(muted());
        ExpectShows(button, true);
    }
}

TEST_F(AudioSettingsButtonTest, AStoredMuteShowsAtTheNextStart) {
    // Written straight to the store before this test touches the manager, so the stored value
    // alone decides what the music button shows. The sound button must stay audible, as the two
    // types have separate keys.
    engine::PlayerPrefs::SetInt("Mute_Music", 1);
    ExpectShows(Make(AudioComponent::AudioType::Music), false);
    ExpectShows(Make(AudioComponent::AudioType::Sound), true);
}

}  // namespace
