// An effect pad and its pair of loop sources on a headless engine.
#include "audio/AudioServicesFixture.h"

#include "audio/AudioComponent.h"
#include "catalogue/GameSoundsInfo.h"
#include "decks/EffectView.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

using Composition = EffectView::Composition;

// Builds one pad by hand, with its two sources, label, lock overlay and switching sounds, on an
// object that stays inactive until every field is set. Tests then call the pad or its composition
// directly and run frames to let volumes and sounds take effect.
class EffectViewTest : public test::AudioServicesTest {
protected:
    void SetUp() override {
        AudioServicesTest::SetUp();
        // The two clips differ in length, so a time wrapped by the wrong side's length shows up in
        // the tests.
        engine::AudioClipLibrary::Register("fx_main", Loop("fx_main", 4.0));
        engine::AudioClipLibrary::Register("fx_second", Loop("fx_second", 8.0));
        engine::GameObject& go = engine::GameObject::Create("Pad0");
        go.SetActive(false);  // the editor's fields are set before the pad wakes
        image = &go.AddComponent<engine::Image>();
        image->sprite = "layout_picture";
        left = &go.CreateChild("SourceLeft").AddComponent<engine::AudioSource>();
        right = &go.CreateChild("SourceRight").AddComponent<engine::AudioSource>();
        for (auto* s : {left, right}) s->setLoop(true);
        pad = &go.AddComponent<EffectView>();
        pad->effectLeft = left;
        pad->effectRight = right;
        pad->onSprite = "pad_on";
        pad->offSprite = "pad_off";
        pad->labelText = &go.CreateChild("Label").AddComponent<engine::Text>();
        pad->lockingLayer = &go.CreateChild("Lock");
        // Pairs each child's name with the address of the pad's field it fills. Both sounds share
        // one blip, so the tests can count switching sounds but not tell them apart.
        for (auto [name, field] : {std::pair{"SoundOn", &pad->soundActivate}, std::pair{"SoundOff", &pad->soundDeactivate}}) {
            auto& sound = go.CreateChild(name).AddComponent<AudioComponent>();
            sound.clip = blip;
            *field = &sound;
        }
        // The pad wakes here, with all its fields in place.
        go.SetActive(true);
    }
    void TearDown() override {
        AudioServicesTest::TearDown();
        // The clip registry and the preferences are shared by the whole process, so anything left
        // in them would reach the next test.
        engine::AudioClipLibrary::Clear();
        engine::PlayerPrefs::DeleteAll();
    }
    static GameSoundsInfo::SoundEffect Effect(GameSoundsInfo::SoundEffect::Type type, const char* clip, bool locked) {
        GameSoundsInfo::SoundEffect e;
        e.name = type;
        e.clip = ClipAsset(clip);
        e.lockedByDefault = locked;
        return e;
    }
    // How many blips (the switching sounds) the last frames played.
    int Blips() {
        // A sound started since the last call needs a frame before it appears in the output.
        frame();
        // One blip is 400 samples of 0.1, which add up to 40, so a sum of 80 counts as two.
        // Rounding absorbs the float error.
        return static_cast<int>(std::lround(OutputSinceLastCall() / 40.0));
    }

    engine::AudioClipPtr blip = engine::AudioClip::FromSamples("blip", 1, audiotest::kRate, std::vector<float>(400, 0.1f));
    engine::Image* image = nullptr;
    engine::AudioSource* left = nullptr;
    engine::AudioSource* right = nullptr;
    EffectView* pad = nullptr;
};

using Type = GameSoundsInfo::SoundEffect::Type;

TEST_F(EffectViewTest, InitTakesBothClipsAndTheMainEffectsLabelAndLock) {
    EXPECT_EQ(image->sprite, "layout_picture") << "a new pad keeps the layout's picture";
    struct Case {
        bool mainLocked, secondaryLocked;
    };
    // The two cases are mirror images, so reading the lock from the secondary effect, or from
    // either of the two, fails in at least one.
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        // Lock states are stored per kind, so the first case must not leave one behind for the
        // second.
        engine::PlayerPrefs::DeleteAll();
        pad->Init(Effect(Type::Pulsing, "fx_main", c.mainLocked), Effect(Type::Bass, "fx_second", c.secondaryLocked));
        EXPECT_EQ(left->clip()->name(), "fx_main");
        EXPECT_EQ(right->clip()->name(), "fx_second");
        EXPECT_EQ(pad->labelText->text, "Pulsing");
        EXPECT_EQ(pad->Locked(), c.mainLocked) << "only the main genre's lock counts";
        EXPECT_EQ(pad->lockingLayer->activeSelf(), c.mainLocked);
    }
}

TEST_F(EffectViewTest, UnlockOpensTheKindAndRemovesTheOverlay) {
    pad->Init(Effect(Type::Atmo, "fx_main", true), Effect(Type::Atmo, "fx_second", true));
    ASSERT_TRUE(pad->Locked());
    pad->Unlock();
    EXPECT_FALSE(pad->Locked());
    EXPECT_FALSE(pad->lockingLayer->activeSelf());
    // The stored value answers whether the kind is locked, under the kind's own name, so an opened
    // one reads False.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Atmo"), "False");
}

TEST_F(EffectViewTest, SwitchingShowsThePictureAndPlaysItsSoundOncePerChange) {
    // Discards whatever was played before, so the next count covers only the switches below.
    Blips();
    pad->SetIsActive(true);
    pad->SetIsActive(true);
    EXPECT_EQ(Blips(), 1) << "a second true plays nothing";
    EXPECT_EQ(image->sprite, "pad_on");
    pad->SetIsActive(false);
    EXPECT_EQ(Blips(), 1);
    EXPECT_EQ(image->sprite, "pad_off");
    pad->soundActivate = nullptr;  // optional sounds are skipped
    pad->SetIsActive(true);
    EXPECT_EQ(Blips(), 0);
    // A missing sound skips only the playback; the pad still changes state.
    EXPECT_TRUE(pad->IsActive());
}

TEST_F(EffectViewTest, AClickRaisesTheHandlerWithThePad) {
    auto* button = pad->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << "the pad makes itself clickable";
    button->Press();  // no handler: nothing happens
    EffectView* clicked = nullptr;
    pad->onClickAction = [&](EffectView& p) { clicked = &p; };
    button->Press();
    EXPECT_EQ(clicked, pad);
}

TEST_F(EffectViewTest, EachSideFollowsItsProviderEveryFrame) {
    pad->Init(Effect(Type::Bass, "fx_main", false), Effect(Type::Bass, "fx_second", false));
    auto& composition = pad->effectComposition();
    bool leftDeckPlays = false;
    // The flag is captured by reference, so changing it below alters what the provider returns on
    // the next frame without registering again.
    composition.ListenToVolume(DiscSide::LEFT, [&] { return leftDeckPlays ? 0.5f : 0.0f; });
    composition.ListenToVolume(DiscSide::RIGHT, [] { return 0.3f; });
    composition.ListenToVolume(DiscSide::RIGHT, [] { return 0.7f; });  // replaces
    composition.Play();
    // Providers are asked during the frame, not when they are registered.
    frame();
    EXPECT_EQ(left->volume(), 0.0f) << "its deck is stopped";
    EXPECT_FLOAT_EQ(right->volume(), 0.7f);
    EXPECT_TRUE(left->isPlaying()) << "silenced, not stopped";
    leftDeckPlays = true;
    frame();
    EXPECT_FLOAT_EQ(left->volume(), 0.5f);
}

TEST_F(EffectViewTest, TimesWrapIntoTheClipAndBothSidesStartTogether) {
    pad->Init(Effect(Type::Bass, "fx_main", false), Effect(Type::Bass, "fx_second", false));
    auto& composition = pad->effectComposition();
    EXPECT_FLOAT_EQ(composition.GetLength(DiscSide::LEFT), 4.0f);
    EXPECT_FLOAT_EQ(composition.GetLength(DiscSide::RIGHT), 8.0f);
    struct Case {
        float value, left;
    };
    // Times are taken modulo the left clip's 4 seconds with a result from 0 up to, but not
    // including, 4: 9.25 - 8 = 1.25, -1 + 4 = 3, and both 4 and -8 give 0.
    for (const Case& c : {Case{1.5f, 1.5f}, Case{4.0f, 0.0f}, Case{9.25f, 1.25f}, Case{-1.0f, 3.0f}, Case{-8.0f, 0.0f}}) {
        composition.SetTime(DiscSide::LEFT, c.value);
        EXPECT_FLOAT_EQ(composition.GetTime(DiscSide::LEFT), c.left) << c.value;
    }
    composition.Play();
    composition.SetTimeAll(2.5f);
    // Half a second on from 2.5 is 3.0, still short of the left clip's end at 4. Past that point
    // the left side would wrap and the two times would differ although in step.
    frames(30);
    EXPECT_FLOAT_EQ(composition.GetTime(DiscSide::LEFT), composition.GetTime(DiscSide::RIGHT));
    composition.SetTimeAll(0);
    frame();
    // One frame has played since the rewind, so the position is one sixtieth of a second rather
    // than 0.
    EXPECT_NEAR(composition.GetTime(DiscSide::LEFT), 1.0 / 60, 1e-4) << "both from their beginning";
    EXPECT_FLOAT_EQ(composition.GetTime(DiscSide::LEFT), composition.GetTime(DiscSide::RIGHT));
    composition.Stop();
    frame();
    EXPECT_FALSE(left->isPlaying());
    EXPECT_FALSE(right->isPlaying());
}

TEST_F(EffectViewTest, ASideThatIsNeitherDoesNothing) {
    pad->Init(Effect(Type::Bass, "fx_main", false), Effect(Type::Bass, "fx_second", false));
    auto& composition = pad->effectComposition();
    // A value that names neither side reaches the composition as it would from a bad cast. Setters
    // must ignore it and getters answer 0, instead of treating everything that is not LEFT as
    // RIGHT.
    const auto neither = static_cast<DiscSide>(2);
    // A null clip makes a wrong fallback visible: either source taking it would lose the name
    // checked at the end.
    composition.SetClip(neither, nullptr);
    composition.SetTime(neither, 1.0f);
    composition.ListenToVolume(neither, [] { return 1.0f; });
    // Called directly, so the volume providers are run without waiting for a frame.
    composition.Update();
    EXPECT_EQ(composition.GetTime(neither), 0.0f);
    EXPECT_EQ(composition.GetLength(neither), 0.0f);
    EXPECT_EQ(left->clip()->name(), "fx_main");
    EXPECT_EQ(right->clip()->name(), "fx_second");
}

}  // namespace
