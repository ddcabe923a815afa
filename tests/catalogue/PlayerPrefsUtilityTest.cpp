/*
 * Checks the typed helpers that read and write settings, comparing them with the raw store
 * beneath. It covers defaults for absent keys, the storage form of bools, round trips, values
 * whose type is known at run time, and refusal of unsupported types. Each test starts from an
 * empty store, so a key holds what that test wrote and nothing else.
 */
#include <gtest/gtest.h>

#include "catalogue/PlayerPrefsUtility.h"
#include "platform/services/PlayerPrefs.h"

using engine::PlayerPrefs;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerPrefs::Open(""); }  // a fresh store in memory
};

TEST_F(PrefsTest, AbsentKeysGiveTheDefaultForEveryKind) {
    EXPECT_TRUE(PlayerPrefsUtility::Get("b", true));
    EXPECT_FALSE(PlayerPrefsUtility::Get("b", false));
    EXPECT_EQ(PlayerPrefsUtility::Get<int32_t>("i", -7), -7);
    EXPECT_FLOAT_EQ(PlayerPrefsUtility::Get("f", 0.5f), 0.5f);
    EXPECT_EQ(PlayerPrefsUtility::Get("s", ""), "");
    EXPECT_EQ(PlayerPrefsUtility::Get<std::string>("s", "x"), "x");
}

TEST_F(PrefsTest, BoolsAreStoredAsOneOrZeroAndOnlyOneReadsAsTrue) {
    PlayerPrefsUtility::Set("IsPlaying_LEFT", true);
    EXPECT_EQ(PlayerPrefs::GetInt("IsPlaying_LEFT", -1), 1);
    PlayerPrefsUtility::Set("IsPlaying_LEFT", false);
    EXPECT_EQ(PlayerPrefs::GetInt("IsPlaying_LEFT", -1), 0);
    // Looks at the raw variant to prove the bool was not stored as text. The count test goes first
    // because at() throws for an absent key.
    EXPECT_FALSE(PlayerPrefs::Store().values().count("IsPlaying_LEFT") &&
                 std::holds_alternative<std::string>(PlayerPrefs::Store().values().at("IsPlaying_LEFT")));
    // The default passed is true, so false can only mean that the stored number was found and was
    // not 1.
    for (int stored : {2, -1, 0}) {
        PlayerPrefs::SetInt("k", stored);
        EXPECT_FALSE(PlayerPrefsUtility::Get("k", true)) << stored;
    }
    PlayerPrefs::SetInt("k", 1);
    EXPECT_TRUE(PlayerPrefsUtility::Get("k", false));
}

TEST_F(PrefsTest, ValuesReadBackAsWritten) {
    PlayerPrefsUtility::Set<int32_t>("i", 123456);
    PlayerPrefsUtility::Set("f", 0.1f);
    PlayerPrefsUtility::Set("s", "");
    PlayerPrefsUtility::Set("t", std::string("Drum & Bass"));
    EXPECT_EQ(PlayerPrefsUtility::Get<int32_t>("i", 0), 123456);
    // Compared exactly, unlike the default check above: 0.1 has no exact binary form, so any loss
    // in storage would show.
    EXPECT_EQ(PlayerPrefsUtility::Get("f", 0.0f), 0.1f);
    // A stored empty string counts as present and must not be replaced by the default.
    EXPECT_EQ(PlayerPrefsUtility::Get<std::string>("s", "default"), "");
    EXPECT_EQ(PlayerPrefsUtility::Get<std::string>("t", ""), "Drum & Bass");
}

TEST_F(PrefsTest, UntypedValuesAreStoredByWhatTheyHold) {
    // The static type is the same in both calls; the alternative held at run time decides the
    // storage, so the bool still becomes 1.
    PlayerPrefsUtility::Set("b", PrefValue(true));
    PlayerPrefsUtility::Set("i", PrefValue(int32_t{4}));
    EXPECT_EQ(PlayerPrefs::GetInt("b"), 1);
    // std::get throws if the result holds another alternative, so this checks the type as well as
    // the value.
    EXPECT_EQ(std::get<int32_t>(PlayerPrefsUtility::Get("i", PrefValue(int32_t{0}))), 4);
}

TEST_F(PrefsTest, UnsupportedKindsAreRefusedAndTouchNothing) {
    try {
        PlayerPrefsUtility::Set("d", 2.5);
        FAIL() << "a double was accepted";
    } catch (const PlayerPrefsTypeError& e) {
        EXPECT_STREQ(e.what(), "PlayerPrefs for type double are NOT SUPPORTED.");
    }
    // Reads are refused as well as writes, and a 64-bit integer is not narrowed to the supported
    // 32-bit kind.
    EXPECT_THROW(PlayerPrefsUtility::Get("d", int64_t{1}), PlayerPrefsTypeError);
    // The refused write must not have left a key behind.
    EXPECT_FALSE(PlayerPrefs::HasKey("d"));
    EXPECT_NO_THROW(PlayerPrefsUtility::AssertType(PlayerPrefsUtility::STRING));
}

}  // namespace
