#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DeckFixture.h"
#include "decks/GameManager.h"
#include "platform/ui/Button.h"

namespace {

using test::DeckTest;

class GameManagerTest : public DeckTest {
protected:
    void SetUp() override {
        DeckTest::SetUp();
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

TEST_F(GameManagerTest, SyncFollowsThePlayingOtherDeckAndAlwaysTakesItsTempo) {
    right->mixer->tempoSlider->SetValue(0.7f);
    // The other deck stopped: the time stays, the tempo is taken over.
    press(*left, "PlayStop");
    frames(30);
    const float before = left->track->time();
    manager->SyncDisc(*left);
    EXPECT_NEAR(left->track->time(), before, 0.02f);
    EXPECT_FLOAT_EQ(left->mixer->tempoSlider->value(), 0.7f);

    // The other deck playing elsewhere in its loop: the deck jumps to its time.
    press(*right, "PlayStop");
    right->SyncToTime(2.5f);
    frames(2);
    manager->SyncDisc(*left);
    frames(1);
    const float gap = std::fmod(left->track->time() - right->track->time() + 4.0f, 4.0f);
    EXPECT_LT(std::min(gap, 4.0f - gap), 0.03f);
}

}  // namespace
