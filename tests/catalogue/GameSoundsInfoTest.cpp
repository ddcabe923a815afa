/*
 * Checks how a genre catalogue is parsed from JSON and how its lock states live in the settings
 * store. The fixture opens an empty in-memory store and parses a two-genre text, so each lock
 * reads as its catalogue default until a test writes one. The parse tests feed faulty text and
 * search the collected problem messages, while the last argument of Parse turns on the demand for
 * twelve effects per genre. The final test loads the real asset through the shared instance, so
 * its outcome also depends on which generated files are present.
 */
#include <gtest/gtest.h>

#include "catalogue/GameSoundsInfo.h"
#include "platform/core/Log.h"
#include "platform/services/Paths.h"
#include "platform/services/PlayerPrefs.h"

using engine::PlayerPrefs;
using Type = GameSoundsInfo::SoundEffect::Type;

namespace {

// Two genres: A opens its Drums, B locks them.
const char* kCatalogue = R"({"genres": [
  {"name": "A", "melody": "a_m", "preview": "a_p", "prefsKey": "LockA", "collectionSprite": "ca",
   "discSprite": "da", "lockedByDefault": false,
   "fxList": [{"name": "Bass", "clip": "a_bass", "lockedByDefault": false},
              {"name": "Drums", "clip": "a_drums", "lockedByDefault": false}]},
  {"name": "B", "melody": "b_m", "preview": "b_p", "prefsKey": "LockB", "collectionSprite": "cb",
   "discSprite": "db", "lockedByDefault": true,
   "fxList": [{"name": "Bass", "clip": "b_bass", "lockedByDefault": true},
              {"name": "Drums", "clip": "b_drums", "lockedByDefault": true}]}]})";

struct CatalogueTest : ::testing::Test {
    void SetUp() override {
        PlayerPrefs::Open("");
        catalogue = GameSoundsInfo::Parse(kCatalogue, &problems, false);
        // A fatal failure in SetUp makes gtest skip the test body, so a() and b() never
        // dereference a null catalogue.
        ASSERT_TRUE(catalogue);
        ASSERT_TRUE(problems.empty());
    }
    std::unique_ptr<GameSoundsInfo> catalogue;
    std::vector<std::string> problems;
    // The references point into allGenres and hold while the catalogue lives and that vector is
    // unchanged. They are const, yet tests call SetLockStatus through them: the lock is kept in
    // the store, not in the record.
    const GameSoundsInfo::Genre& a() { return catalogue->allGenres[0]; }
    const GameSoundsInfo::Genre& b() { return catalogue->allGenres[1]; }
};

TEST_F(CatalogueTest, ReadsRecordsInOrder) {
    EXPECT_EQ(a().name, "A");
    EXPECT_EQ(b().melody.name(), "b_m");
    EXPECT_EQ(b().fxList[1].name, Type::Drums);
    EXPECT_EQ(ToString(b().fxList[1].name), "Drums");
    // Comparing addresses shows that the lookup hands out the catalogue's own element and not a
    // copy.
    EXPECT_EQ(catalogue->FindGenre("B"), &b());
    EXPECT_EQ(catalogue->FindGenre("b"), nullptr);  // names compare case-sensitively
}

TEST_F(CatalogueTest, EmptyStoreGivesTheDefaults) {
    EXPECT_FALSE(a().LockStatus());
    EXPECT_TRUE(b().LockStatus());
    EXPECT_FALSE(a().fxList[1].LockStatus());
    EXPECT_TRUE(b().fxList[1].LockStatus());
}

TEST_F(CatalogueTest, UnlockingAnEffectKindUnlocksItInEveryGenre) {
    // An effect's lock is stored under its bare kind name with no genre in the key. Writing
    // "Drums" through genre A therefore overrides B's locked default too.
    a().fxList[1].SetLockStatus(false);
    EXPECT_EQ(PlayerPrefs::GetString("Drums"), "False");
    EXPECT_FALSE(b().fxList[1].LockStatus());
    // Nothing was written under "Bass", so B's entry still falls back to its default of true.
    EXPECT_TRUE(b().fxList[0].LockStatus());  // Bass untouched
}

TEST_F(CatalogueTest, GenreLockIsWrittenAsText) {
    b().SetLockStatus(false);
    EXPECT_EQ(PlayerPrefs::GetString("LockB"), "False");
    EXPECT_FALSE(b().LockStatus());
    // True is also B's default, but locking again must leave the word in the store and not just
    // remove the key.
    b().SetLockStatus(true);
    EXPECT_EQ(PlayerPrefs::GetString("LockB"), "True");
}

TEST_F(CatalogueTest, StoredTextIgnoresCaseAndRejectsOtherWords) {
    struct Case {
        const char* stored;
        bool locked;
    };
    // LockA defaults to false, so the two true results can come from nowhere but the stored text.
    for (Case c : {Case{"true", true}, Case{"FALSE", false}, Case{"True", true}, Case{"fAlSe", false}}) {
        PlayerPrefs::SetString("LockA", c.stored);
        EXPECT_EQ(a().LockStatus(), c.locked) << c.stored;
    }
    // An unknown word throws; it is not quietly replaced by the default.
    PlayerPrefs::SetString("LockA", "yes");
    EXPECT_THROW(a().LockStatus(), LockFormatError);
}

TEST(CatalogueParse, ReportsMalformedEntriesByNameAndField) {
    // Three genres go in and one comes out. The first loses its "Bogus" effect but stays with one
    // of two. The second has two faults, and both must be reported, so parsing goes on after the
    // first. The third repeats a name and is dropped; the surviving fxList size of 1 shows that
    // the earlier "Good" is the one kept.
    const char* text = R"({"genres": [
      {"name": "Good", "melody": "m", "preview": "p", "prefsKey": "k", "collectionSprite": "c",
       "discSprite": "d", "lockedByDefault": false,
       "fxList": [{"name": "Bogus", "clip": "x", "lockedByDefault": false},
                  {"name": "Bass", "clip": "y", "lockedByDefault": false}]},
      {"name": "NoMelody", "preview": "p", "prefsKey": "k2", "collectionSprite": "c", "discSprite": "d",
       "lockedByDefault": "no", "fxList": []},
      {"name": "Good", "melody": "m", "preview": "p", "prefsKey": "k3", "collectionSprite": "c",
       "discSprite": "d", "lockedByDefault": false, "fxList": []}]})";
    std::vector<std::string> problems;
    auto catalogue = GameSoundsInfo::Parse(text, &problems, false);
    ASSERT_TRUE(catalogue);
    ASSERT_EQ(catalogue->allGenres.size(), 1u);
    EXPECT_EQ(catalogue->allGenres[0].fxList.size(), 1u);
    auto has = [&](const std::string& part) {
        for (auto& p : problems)
            if (p.find(part) != std::string::npos) return true;
        return false;
    };
    // "Bogus" is the first entry and is reported as #1, so positions in messages count from one.
    EXPECT_TRUE(has("genre 'Good' fxList #1: field 'name': 'Bogus' is not an effect kind"));
    EXPECT_TRUE(has("genre 'NoMelody': missing field 'melody'"));
    EXPECT_TRUE(has("genre 'NoMelody': field 'lockedByDefault' must be true or false"));
    EXPECT_TRUE(has("genre 'Good': field 'name': the name is used twice"));
    // A faulty entry costs that entry alone, but a text that is not a JSON object at the top, or
    // not JSON at all, gives no catalogue.
    EXPECT_EQ(GameSoundsInfo::Parse("[1,2]", &problems, false), nullptr);
    EXPECT_EQ(GameSoundsInfo::Parse("{not json", &problems, false), nullptr);
}

// The shipped catalogue's check: every pad of the play screen reads the effect at its index.
TEST(CatalogueParse, AShippedGenreWithFewerEffectsThanPadsIsLeftOutByName) {
    const char* text = R"({"genres": [
      {"name": "Short", "melody": "m", "preview": "p", "prefsKey": "k", "collectionSprite": "c",
       "discSprite": "d", "lockedByDefault": false,
       "fxList": [{"name": "Bass", "clip": "x", "lockedByDefault": false}]}]})";
    std::vector<std::string> problems;
    // With true as the last argument, one effect against twelve pads drops the genre, yet the
    // catalogue itself is still returned, with an empty list.
    auto catalogue = GameSoundsInfo::Parse(text, &problems, true);
    ASSERT_TRUE(catalogue);
    EXPECT_TRUE(catalogue->allGenres.empty());
    const std::string expected = "genre 'Short': field 'fxList': 1 effects, the play screen's pads need 12";
    bool found = false;
    for (const std::string& p : problems) found = found || p.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << expected;
}

TEST(CatalogueShipped, LoadsWithEveryReferenceResolved) {
    // Clearing the instance forces a new load below, and the capture has to exist before that load
    // to receive its messages.
    GameSoundsInfo::SetInstance(nullptr);
    engine::LogCapture capture;
    GameSoundsInfo* catalogue = GameSoundsInfo::Instance();
    ASSERT_NE(catalogue, nullptr);
    ASSERT_GE(catalogue->allGenres.size(), 2u);
    for (auto& line : capture.lines()) {
        // Clips only exist when the build generated them.
        const bool clipMissing = line.find("clip '") != std::string::npos;
        // One file stands for the whole generated set: while house_melody is absent, missing-clip
        // lines are tolerated, and once it exists they fail the test. Other lines fail either way.
        if (!clipMissing || engine::Paths::FindAsset("audio/house_melody", {".wav"}))
            ADD_FAILURE() << line;
    }
    for (auto& genre : catalogue->allGenres) EXPECT_EQ(genre.fxList.size(), 12u) << genre.name;
    EXPECT_EQ(GameSoundsInfo::Instance(), catalogue);  // loaded once
}

}  // namespace
