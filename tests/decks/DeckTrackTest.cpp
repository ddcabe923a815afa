// A track on a deck: it plays to its end and the deck stops; scratched past either end it holds
// there; a genre chosen afterwards takes its place again as a loop.

#include "DeckFixture.h"
#include "decks/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/services/PlayerPrefs.h"

namespace {

class DeckTrackTest : public test::DeckTest {
protected:
    std::shared_ptr<DeckTrack> track(double seconds) {
        auto t = std::make_shared<DeckTrack>();
        t->path = "/music/short.flac";
        t->title = "short";
        t->clip = test::RampClip("short", seconds);
        t->bpm = 120;
        return t;
    }
    void press(DiscPanel& deck) {
        deck.playStopButton->onClick.Invoke();
        frame();
    }
};

TEST_F(DeckTrackTest, PlaysToItsEndAndTheDeckStops) {
    LoadPlayScreen();
    left->DefineTrack(track(0.5));
    frame();
    EXPECT_EQ(engine::PlayerPrefs::GetString(DiscPanel::TrackKey(DiscSide::LEFT), ""), "/music/short.flac");
    EXPECT_FALSE(left->track->loop());
    press(*left);
    ASSERT_TRUE(left->IsPlaying());
    frames(45);  // 0.75 s
    EXPECT_FALSE(left->IsPlaying()) << "the track ended";
    EXPECT_TRUE(left->track->atEnd());
    const float angle = left->angle;
    frames(10);
    EXPECT_EQ(left->angle, angle) << "the record stops turning";
    // Play again: from the top.
    press(*left);
    frames(6);
    EXPECT_TRUE(left->IsPlaying());
    EXPECT_NEAR(left->track->time(), 0.1, 0.03);
}

TEST_F(DeckTrackTest, AScratchPastTheStartHoldsThere) {
    LoadPlayScreen();
    left->DefineTrack(track(2.0));
    frame();
    // Backwards at twice the record's speed for half a second from the top.
    scratch(*left, 0, -540, 30);
    EXPECT_NEAR(left->track->time(), 0.0, 1e-3);
    EXPECT_TRUE(left->track->isPlaying()) << "held, not ended";
    // Forwards again: the track plays on from its top.
    scratch(*left, 0, 270, 30, 0);
    EXPECT_GT(left->track->time(), 0.2);
}

TEST_F(DeckTrackTest, AGenreTakesTheTracksPlaceAsALoop) {
    LoadPlayScreen();
    left->DefineTrack(track(1.0));
    frame();
    EXPECT_DOUBLE_EQ(left->Bpm(), 120.0);
    left->DefineGenre(left->Genre());
    frame();
    EXPECT_EQ(left->Track(), nullptr);
    EXPECT_TRUE(left->track->loop());
    EXPECT_EQ(engine::PlayerPrefs::GetString(DiscPanel::TrackKey(DiscSide::LEFT), "x"), "");
}

}  // namespace
