// The genre collection's rows: markers, preview, selection, the locked row's rewarded unlock,
// and taps through the real event system.
#include <gtest/gtest.h>

#include "ads/AdsFixture.h"
#include "ads/RewardedAds.h"
#include "platform/ads/RewardedVideoSdk.h"
#include "catalogue/GameSoundsInfo.h"
#include "decks/GenreCollectionItem.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/ui/LayoutKit.h"
#include "scenes/play/CollectionPopup.h"
#include "scenes/play/UnlockPopups.h"
#include "ui/PopupTombstone.h"

namespace {

// Each test starts from an open collection with three rows: One is on the deck, Two is free and
// Three is locked. Two fields stand in for the controller: onDeck is what the rows ask about, and
// selections counts how often a row reported a choice.
class CollectionRowTest : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        engine::AudioConfig config;
        config.device = engine::AudioDeviceKind::Headless;
        engine::AudioSystem::Instance().Start(config);
        // The audio system has to be started before its rate is read. Each clip gets rate * 2
        // floats over 2 channels, which is one second of sound: 96000 floats at a rate of 48000.
        const int rate = engine::AudioSystem::Instance().sampleRate();
        for (const char* name : {"p_one", "p_two", "p_three"})
            engine::AudioClipLibrary::Register(
                name, engine::AudioClip::FromSamples(name, 2, rate, std::vector<float>(static_cast<size_t>(rate) * 2, 0.1f)));
        std::vector<std::string> problems;
        GameSoundsInfo::SetInstance(GameSoundsInfo::Parse(R"({"genres": [
          {"name": "One", "melody": "p_one", "preview": "p_one", "prefsKey": "L1", "collectionSprite": "c1",
           "discSprite": "d", "lockedByDefault": false, "fxList": []},
          {"name": "Two", "melody": "p_two", "preview": "p_two", "prefsKey": "L2", "collectionSprite": "c2",
           "discSprite": "d", "lockedByDefault": false, "fxList": []},
          {"name": "Three", "melody": "p_three", "preview": "p_three", "prefsKey": "L3", "collectionSprite": "c3",
           "discSprite": "d", "lockedByDefault": true, "fxList": []}]})",
                                                          &problems, false));
        engine::GameObject& canvas = layout::Canvas(scene());
        view = playscreen::BuildCollectionPopup(canvas);
        rewarded = &playscreen::BuildUnlockPopups(scene(), canvas);
        genres = &GameSoundsInfo::Instance()->allGenres;
        // This points into the catalogue's own vector, so it can only be set after SetInstance. It
        // must also come before open(), whose rows compare against it.
        onDeck = &(*genres)[0];
        open();
    }
    // The base fixture is torn down first, while the audio system, catalogue and clips still
    // exist, so anything it takes down can still reach them.
    void TearDown() override {
        ServicesTest::TearDown();
        engine::AudioSystem::Instance().Stop();
        GameSoundsInfo::SetInstance(nullptr);
        engine::AudioClipLibrary::Clear();
    }
    // The collection as the controller fills it.
    void open() {
        view.popup->SetActive(true);
        for (size_t i = 0; i < genres->size(); ++i) {
            GenreCollectionItem& row = playscreen::BuildCollectionRow(*view.popup, static_cast<int>(i));
            // The deck's genre is recognised by address, not by name. The lambda reads onDeck at
            // each call, so a selection made through the second callback shows in the next answer
            // of the first.
            row.Init(
                (*genres)[i], [this](const GameSoundsInfo::Genre& g) { return &g == onDeck; },
                [this](const GameSoundsInfo::Genre& g) {
                    onDeck = &g;
                    ++selections;
                });
            // The list is built at each call, so row One, whose callback is set while rows is
            // still empty, later gets all three. Destroyed rows are left out.
            row.allItems = [this] {
                std::vector<GenreCollectionItem*> out;
                for (auto& r : rows)
                    if (r) out.push_back(r.getOrNull());
                return out;
            };
            // row() builds its paths from genre names, so the object must carry the same name.
            row.gameObject().setName((*genres)[i].name);
            rows.push_back(&row);
        }
        frames(12);
    }
    // Destroys the rows at once but only hides the popup. The catalogue stays, so a genre can
    // still change after its row has gone.
    void close() {
        for (auto& r : rows)
            if (r) engine::DestroyImmediate(r->gameObject());
        rows.clear();
        view.popup->SetActive(false);
    }
    // Without a child this is the path of the row itself: row("Two", "Play") gives
    // "Canvas/CollectionPopup/Two/Play".
    std::string row(const std::string& genre, const std::string& child = "") {
        return "Canvas/CollectionPopup/" + genre + (child.empty() ? "" : "/" + child);
    }
    bool shown(const std::string& genre, const std::string& child) { return activeInHierarchy(row(genre, child)); }
    // Rows are stored in catalogue order, so i is also the genre's index. Not usable after
    // close(), which empties the list.
    GenreCollectionItem& item(int i) { return *rows[static_cast<size_t>(i)]; }

    playscreen::CollectionPopupView view;
    RewardedAds* rewarded = nullptr;
    const std::vector<GameSoundsInfo::Genre>* genres = nullptr;
    const GameSoundsInfo::Genre* onDeck = nullptr;
    int selections = 0;
    // Refs rather than plain pointers, so that a destroyed row tests as false.
    std::vector<engine::Ref<GenreCollectionItem>> rows;
};

TEST_F(CollectionRowTest, MarkersFollowLockAndSelection) {
    // One shows both Selected and Play: being on the deck does not hide the preview button. Pause
    // is hidden everywhere because no preview has started.
    struct Expect {
        const char* genre;
        bool lock, selected, play, pause;
    } table[] = {
        {"One", false, true, true, false},
        {"Two", false, false, true, false},
        {"Three", true, false, false, false},  // a locked genre cannot be previewed
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.genre);
        EXPECT_EQ(shown(e.genre, "Lock"), e.lock);
        EXPECT_EQ(shown(e.genre, "Selected"), e.selected);
        EXPECT_EQ(shown(e.genre, "Play"), e.play);
        EXPECT_EQ(shown(e.genre, "Pause"), e.pause);
    }
}

TEST_F(CollectionRowTest, TappingTheRowAlreadyOnTheDeckChangesNothing) {
    tap(row("One", "Main"));
    // The deck would hold One even if the row had reported it again, so the count is what proves
    // that it did not.
    EXPECT_EQ(selections, 0);
    EXPECT_TRUE(shown("One", "Selected"));
}

TEST_F(CollectionRowTest, PlayOnAnotherRowSelectsItAndPreviewsOnlyIt) {
    tap(row("One", "Play"));
    EXPECT_TRUE(item(0).isPlaying());
    tap(row("Two", "Play"));
    EXPECT_EQ(onDeck, &(*genres)[1]);
    EXPECT_TRUE(shown("Two", "Selected"));
    EXPECT_FALSE(shown("One", "Selected"));
    EXPECT_TRUE(item(1).isPlaying());
    EXPECT_FALSE(item(0).isPlaying()) << "one preview at a time";
    EXPECT_TRUE(shown("Two", "Pause"));
    EXPECT_FALSE(shown("Two", "Play"));
    EXPECT_TRUE(shown("One", "Play"));
    // The rows' own flags are checked above. After one more frame the audio sources are asked too,
    // since a correct flag alone would not show that the first preview went silent.
    frame();
    EXPECT_TRUE(find(row("Two"))->GetComponent<engine::AudioSource>()->isPlaying());
    EXPECT_FALSE(find(row("One"))->GetComponent<engine::AudioSource>()->isPlaying());
}

TEST_F(CollectionRowTest, PauseStopsOnlyThisPreviewAndKeepsTheDecksGenre) {
    tap(row("Two", "Play"));
    // Taken after Play, which selects Two itself, so the comparison below covers Pause alone.
    const int before = selections;
    tap(row("Two", "Pause"));
    EXPECT_FALSE(item(1).isPlaying());
    EXPECT_TRUE(shown("Two", "Play"));
    EXPECT_FALSE(shown("Two", "Pause"));
    EXPECT_EQ(selections, before);
    EXPECT_EQ(onDeck, &(*genres)[1]);
}

TEST_F(CollectionRowTest, ATapOnPlayOrPauseNeverAlsoReachesMain) {
    int main = 0;
    // This listener counts clicks on Main. The last tap proves that it works, without which the
    // zero before it would mean little.
    find(row("Two", "Main"))->GetComponent<engine::Button>()->onClick.Add([&main] { ++main; });
    tap(row("Two", "Play"));
    tap(row("Two", "Pause"));
    EXPECT_EQ(main, 0);
    tap(row("Two", "Main"));
    EXPECT_EQ(main, 1) << "the row itself still answers";
}

TEST_F(CollectionRowTest, ALockedRowUnlocksAfterAWatchedVideoAndStaysUnselected) {
    // SetUp does not start the video SDK, so each unlock test does so before its first tap.
    engine::RewardedVideoSdk::Initialize("game", false);
    seconds(0.5);
    tap(row("Three", "Main"));
    EXPECT_EQ(selections, 0) << "a locked row does not select";
    frames(12);
    ASSERT_TRUE(activeInHierarchy("Canvas/UnlockGenrePopup"));
    tap("Canvas/UnlockGenrePopup/Yes");
    ASSERT_TRUE(activeInHierarchy("AdNetwork/AdOverlay"));
    EXPECT_TRUE(shown("Three", "Lock")) << "nothing changes until the video is watched";
    // The extra 0.1 s carries the clock past the video's full length, so that Close ends a watched
    // video.
    seconds(engine::ServiceSettings::Current().adVideoSeconds + 0.1);
    tap("AdNetwork/AdOverlay/Close");
    EXPECT_FALSE(shown("Three", "Lock"));
    EXPECT_TRUE(shown("Three", "Play"));
    EXPECT_FALSE(shown("Three", "Selected"));
    // The stored value is the lock state, so "False" means unlocked. The empty default makes a
    // missing entry fail here.
    EXPECT_EQ(engine::PlayerPrefs::GetString("L3", ""), "False");
    EXPECT_EQ(selections, 0);
}

TEST_F(CollectionRowTest, AnUnlockAfterTheCollectionClosedIsStoredAndSkipsTheRow) {
    engine::RewardedVideoSdk::Initialize("game", false);
    seconds(0.5);
    tap(row("Three", "Main"));
    frames(12);
    tap("Canvas/UnlockGenrePopup/Yes");
    // The row that asked for the video is destroyed while it plays, so the reward has to reach the
    // genre without it.
    close();
    seconds(engine::ServiceSettings::Current().adVideoSeconds + 0.1);
    // Capturing starts just before Close, so only lines logged from the reward onwards are
    // checked.
    engine::LogCapture log;
    tap("AdNetwork/AdOverlay/Close");
    EXPECT_EQ(engine::PlayerPrefs::GetString("L3", ""), "False");
    EXPECT_FALSE((*genres)[2].LockStatus());
    // "rror" matches both "Error" and "error".
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    EXPECT_FALSE(rewarded->videoIsRequested());
}

TEST_F(CollectionRowTest, ASkippedVideoLeavesTheRowLocked) {
    engine::RewardedVideoSdk::Initialize("game", false);
    seconds(0.5);
    tap(row("Three", "Main"));
    frames(12);
    tap("Canvas/UnlockGenrePopup/Yes");
    // Skip is tapped without letting the video's length pass, so no reward is due. Both the marker
    // and the genre's own state must still say locked.
    tap("AdNetwork/AdOverlay/Skip");
    EXPECT_TRUE(shown("Three", "Lock"));
    EXPECT_TRUE((*genres)[2].LockStatus());
}

}  // namespace
