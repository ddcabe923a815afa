#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DeckFixture.h"
#include "decks/DeckStatusView.h"
#include "platform/ui/Text.h"
#include "decks/EffectView.h"
#include "decks/GameManager.h"
#include "decks/GenreCollectionItem.h"
#include "platform/core/Log.h"
#include "recording/RecordingUnit.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"

namespace {

using test::DeckTest;

// Two genres with twelve effects each: One's loops last 4 s, Two's 8 s, both two bars (One at
// 120 bpm, Two at 60); the melodies 10 s, so a deck's time can run past an effect's length.
// Effect 3 (Kick) of One is locked.
std::unique_ptr<GameSoundsInfo> PadCatalogue() {
    const char* kinds[] = {"Bass", "Drums", "Drive", "Power", "Kick", "FX",
                           "Pulsing", "Click", "Atmo", "Warp", "Voice", "Vox"};
    auto fx = [&](const std::string& genre) {
        std::string list;
        for (int i = 0; i < 12; ++i) {
            if (i) list += ",";
            list += std::string(R"({"name": ")") + kinds[i] + R"(", "clip": "fx_)" + genre + "_" + std::to_string(i) +
                    R"(", "lockedByDefault": )" + (genre == "one" && i == 4 ? "true" : "false") + "}";
        }
        return list;
    };
    const std::string text = R"({"genres": [
      {"name": "One", "melody": "t_one", "preview": "t_one", "prefsKey": "L1", "collectionSprite": "c",
       "discSprite": "disc_one", "lockedByDefault": false, "bpm": 120, "fxList": [)" + fx("one") + R"(]},
      {"name": "Two", "melody": "t_two", "preview": "t_two", "prefsKey": "L2", "collectionSprite": "c",
       "discSprite": "disc_two", "lockedByDefault": false, "bpm": 60, "fxList": [)" + fx("two") + R"(]}]})";
    std::vector<std::string> problems;
    return GameSoundsInfo::Parse(text, &problems, false);
}

class GameManagerTest : public DeckTest {
protected:
    void SetUp() override {
        DeckTest::SetUp();
        for (const char* name : {"t_one", "t_two"}) engine::AudioClipLibrary::Register(name, test::RampClip(name, 10.0));
        for (int i = 0; i < 12; ++i) {
            const std::string one = "fx_one_" + std::to_string(i), two = "fx_two_" + std::to_string(i);
            engine::AudioClipLibrary::Register(one, test::RampClip(one, 4.0));
            engine::AudioClipLibrary::Register(two, test::RampClip(two, 8.0));
        }
        GameSoundsInfo::SetInstance(PadCatalogue());
        LoadPlayScreen();
        manager = find<GameManager>("GameManager");
        ASSERT_NE(manager, nullptr);
    }
    void press(DiscPanel& deck, const char* button) {
        engine::GameObject* object = deck.gameObject().Find(button);
        ASSERT_NE(object, nullptr);
        object->GetComponent<engine::Button>()->onClick.Invoke();
        frame();
    }
    EffectView& pad(int i) { return *manager->effectList.at(static_cast<size_t>(i)); }
    float padTime(int i, DiscSide side) { return pad(i).effectComposition().GetTime(side); }
    void tap(EffectView& effect) {
        effect.GetComponent<engine::Button>()->onClick.Invoke();
        frame();
    }
    GameManager* manager = nullptr;
};

TEST_F(GameManagerTest, StartGivesTheDecksFixedRolesAndLeavesBothStopped) {
    EXPECT_EQ(manager->discMain.getOrNull(), left);
    EXPECT_EQ(manager->discSecondary.getOrNull(), right);
    EXPECT_EQ(left->id(), DiscSide::LEFT);
    EXPECT_EQ(right->id(), DiscSide::RIGHT);
    EXPECT_FALSE(left->IsPlaying());
    EXPECT_FALSE(right->IsPlaying());
    // The decks' sources start at the volume of the centred crossfader.
    EXPECT_FLOAT_EQ(left->track->volume(), 0.5f);
    EXPECT_FLOAT_EQ(right->track->volume(), 0.5f);
}

TEST_F(GameManagerTest, CrossfaderMapsOntoTheDeckVolumesAndClampsWhatIsOutOfRange) {
    struct Case {
        float value, left, right;
    };
    const Case cases[] = {{-1, 0.5f, 0},      {-0.5f, 0.5f, 0.25f}, {0, 0.5f, 0.5f}, {0.5f, 0.25f, 0.5f},
                          {1, 0, 0.5f},       {-3, 0.5f, 0},        {7, 0, 0.5f},    {NAN, 0.5f, 0.5f},
                          {INFINITY, 0, 0.5f}};
    for (const Case& c : cases) {
        manager->OnBalanceSlider(c.value);
        EXPECT_FLOAT_EQ(left->track->volume(), c.left) << c.value;
        EXPECT_FLOAT_EQ(right->track->volume(), c.right) << c.value;
    }
    // The slider on the screen drives the same mapping.
    manager->crossfader->SetValue(-0.5f);
    EXPECT_FLOAT_EQ(right->track->volume(), 0.25f);
}

TEST_F(GameManagerTest, SyncFollowsThePlayingOtherDeckAndAlwaysTakesItsBeatRate) {
    right->mixer->tempoSlider->SetValue(0.7f);
    // The other deck stopped: the time stays, the beat rate is taken over. Two (60 bpm) at
    // +20 % is 72 bpm, which One (120 bpm) plays at 60 %: its slider shows -40 %.
    press(*left, "PlayStop");
    frames(30);
    const float before = left->track->time();
    manager->SyncDisc(*left);
    EXPECT_NEAR(left->track->time(), before, 0.02f);
    EXPECT_NEAR(left->mixer->tempoSlider->value(), 0.1f, 1e-6f);
    EXPECT_NEAR(left->Bpm(), 72.0, 1e-4);
    EXPECT_NEAR(right->Bpm(), 72.0, 1e-4);
    frame();
    for (DiscPanel* deck : {left, right})  // shown beside each deck's tempo
        EXPECT_EQ(deck->GetComponent<DeckStatusView>()->bpmLabel->text, "72.0 BPM");

    // The other deck playing elsewhere in its loop: the deck jumps onto its beat (half the
    // time in a loop at twice the tempo).
    press(*right, "PlayStop");
    right->SyncToTime(2.5f);
    frames(2);
    manager->SyncDisc(*left);
    frames(1);
    const float gap = std::fmod(left->track->time() - right->track->time() * 0.5f + 10.0f, 10.0f);
    EXPECT_LT(std::min(gap, 10.0f - gap), 1e-4f);

    // Without tempos in the catalogue the deck takes the very tempo and time.
    const_cast<GameSoundsInfo::Genre*>(left->Genre())->bpm = 0;
    right->mixer->tempoSlider->SetValue(0.6f);
    frames(30);
    manager->SyncDisc(*left);
    frames(1);
    EXPECT_FLOAT_EQ(left->mixer->tempoSlider->value(), 0.6f);
    EXPECT_EQ(left->Bpm(), 0.0) << "no tempo, no number";
    EXPECT_EQ(left->GetComponent<DeckStatusView>()->bpmLabel->text, "");
    const float same = std::fmod(left->track->time() - right->track->time() + 10.0f, 10.0f);
    EXPECT_LT(std::min(same, 10.0f - same), 1e-4f);
}

TEST_F(GameManagerTest, PadsTakeTheMainDecksEffectsAndFollowEachDecksVolume) {
    ASSERT_EQ(manager->effectList.size(), 12u);
    EXPECT_EQ(pad(0).Info()->name, GameSoundsInfo::SoundEffect::Type::Bass);
    EXPECT_TRUE(pad(4).Locked());  // the main deck's Kick is locked
    EXPECT_FALSE(pad(5).Locked());

    tap(pad(0));
    ASSERT_TRUE(pad(0).IsActive());
    // Both decks stopped: both sides silent. The right deck playing: its side at its volume.
    EXPECT_FLOAT_EQ(pad(0).effectLeft->volume(), 0.0f);
    EXPECT_FLOAT_EQ(pad(0).effectRight->volume(), 0.0f);
    press(*right, "PlayStop");
    manager->OnBalanceSlider(-0.5f);
    frame();
    EXPECT_FLOAT_EQ(pad(0).effectLeft->volume(), 0.0f);
    EXPECT_FLOAT_EQ(pad(0).effectRight->volume(), 0.25f);
}

TEST_F(GameManagerTest, APadStartsInTimeWithTheRunningPadOrTheMainDeck) {
    // Only the right deck plays and no pad runs: a new pad starts from the beginning.
    press(*right, "PlayStop");
    right->SyncToTime(5.0f);
    frames(2);
    tap(pad(1));
    EXPECT_NEAR(padTime(1, DiscSide::LEFT), 0.0f, 0.03f);
    EXPECT_NEAR(padTime(1, DiscSide::RIGHT), 0.0f, 0.03f);
    tap(pad(1));  // tapped again: off and rewound
    EXPECT_FALSE(pad(1).IsActive());
    EXPECT_FALSE(pad(1).effectLeft->isPlaying());
    EXPECT_NEAR(padTime(1, DiscSide::LEFT), 0.0f, 1e-3f);

    // The main deck at 7.5 s, clips of 4 s (left) and 8 s (right, at half the tempo): 3.5 s
    // and 7 s, on the same beat.
    press(*left, "PlayStop");
    left->SyncToTime(7.5f);
    frame();
    const float deckTime = left->track->time();
    pad(2).GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_NEAR(padTime(2, DiscSide::LEFT), std::fmod(deckTime, 4.0f), 1e-3f);
    EXPECT_NEAR(padTime(2, DiscSide::RIGHT), std::fmod(deckTime, 4.0f) * 2.0f, 1e-3f);
    frames(30);

    // Another pad running: the new one takes its positions, each modulo its own length.
    const float l = padTime(2, DiscSide::LEFT), r = padTime(2, DiscSide::RIGHT);
    pad(3).GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_NEAR(padTime(3, DiscSide::LEFT), l, 1e-3f);
    EXPECT_NEAR(padTime(3, DiscSide::RIGHT), r, 1e-3f);

    // A locked pad never starts.
    tap(pad(4));
    EXPECT_FALSE(pad(4).IsActive());
}

TEST_F(GameManagerTest, SyncPrefersTheFirstActivePadInPadOrder) {
    press(*left, "PlayStop");
    press(*right, "PlayStop");
    tap(pad(6));
    pad(6).effectComposition().SetTime(DiscSide::LEFT, 1.0f);
    pad(6).effectComposition().SetTime(DiscSide::RIGHT, 6.0f);
    tap(pad(8));
    pad(8).effectComposition().SetTime(DiscSide::RIGHT, 2.0f);
    frame();
    const float expected = padTime(6, DiscSide::RIGHT);
    manager->SyncDisc(*right);
    frame();
    const float gap = std::fabs(right->track->time() - expected);
    EXPECT_LT(gap, 0.05f);
}

}  // namespace

namespace {

class CollectionTest : public GameManagerTest {
protected:
    GenreCollectionItem* row(const std::string& genre) {
        for (const auto& r : manager->allCollectionItems)
            if (r && r->genre() && r->genre()->name == genre) return r.getOrNull();
        return nullptr;
    }
    void choose(const std::string& genre) {
        GenreCollectionItem* r = row(genre);
        ASSERT_NE(r, nullptr) << genre;
        r->mainButton->onClick.Invoke();
        frame();
    }
};

TEST_F(CollectionTest, OpeningSuspendsTheDecksAndSwitchesEveryPadOff) {
    press(*left, "PlayStop");
    tap(pad(0));
    ASSERT_TRUE(pad(0).IsActive());
    manager->OpenCollection(*right);
    frame();
    EXPECT_TRUE(manager->collectionOpen());
    EXPECT_TRUE(left->isInCollection);
    EXPECT_TRUE(right->isInCollection);
    EXPECT_FALSE(left->IsPlaying());
    EXPECT_FALSE(pad(0).IsActive());
    EXPECT_NEAR(padTime(0, DiscSide::LEFT), 0.0f, 1e-3f);
    ASSERT_EQ(manager->allCollectionItems.size(), 2u);
    EXPECT_EQ(manager->allCollectionItems[0]->gameObject().name(), "One");
    // A second request while open changes nothing: the same rows, the same deck.
    GenreCollectionItem* first = row("One");
    manager->OpenCollection(*left);
    EXPECT_EQ(manager->allCollectionItems.size(), 2u);
    EXPECT_EQ(row("One"), first);
}

TEST_F(CollectionTest, ARowChangesOnlyTheDeckThatOpenedIt) {
    manager->OpenCollection(*right);
    frame();
    choose("One");
    manager->CloseCollection();
    frame();
    EXPECT_EQ(right->Genre()->name, "One");
    EXPECT_EQ(left->Genre()->name, "One");  // the left deck kept its own genre
    EXPECT_FALSE(left->isInCollection);
    EXPECT_FALSE(right->IsPlaying());
    EXPECT_TRUE(manager->allCollectionItems.empty());

    // The left deck's new genre gives the pads its effects and lock states.
    EXPECT_TRUE(pad(4).Locked());
    manager->OpenCollection(*left);
    frame();
    choose("Two");
    manager->CloseCollection();
    frame();
    EXPECT_EQ(left->Genre()->name, "Two");
    EXPECT_FALSE(pad(4).Locked());
    EXPECT_EQ(pad(4).effectComposition().GetLength(DiscSide::LEFT), 8.0f);
}

TEST_F(CollectionTest, ClosingWhenClosedLeavesRunningPadsAlone) {
    press(*left, "PlayStop");
    tap(pad(1));
    manager->CloseCollection();  // a stale back-key entry or a second tap
    frame();
    EXPECT_TRUE(pad(1).IsActive());
    EXPECT_TRUE(pad(1).effectLeft->isPlaying());
    EXPECT_TRUE(left->IsPlaying());
}

}  // namespace

namespace {

// A play screen without its recorder still runs: the gating is skipped, with one error line.
TEST_F(GameManagerTest, WithoutARecorderTheGatingIsSkippedWithOneErrorLine) {
    RecordingUnit* recorder = RecordingUnit::Instance();
    ASSERT_NE(recorder, nullptr);
    engine::LogCapture log;
    engine::DestroyImmediate(*recorder);
    press(*left, "PlayStop");
    frames(5);
    int errors = 0;
    for (const std::string& line : log.lines()) errors += line.find("the play screen has no recorder") != std::string::npos;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(left->IsPlaying());
}

}  // namespace
