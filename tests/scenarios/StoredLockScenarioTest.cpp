// A stored lock entry that is no boolean (written by hand, or by an older or foreign program)
// costs only its own pad or collection row: the rest of the play screen works, the log names
// the key once, and the entry is left as it is.

#include <gtest/gtest.h>

#include <string>

#include "scenarios/ScenarioSupport.h"

using namespace scenario;

namespace {

struct BadLock {
    const char* name;
    const char* key;
    const char* value;    // as the scenario's set-pref writes it
    const char* stored;   // what the store then holds
    const char* row;      // the object that keeps its default lock
    const char* field;    // its lock in the dump
    bool lockedByDefault;
    const char* logged;   // what the log line says
};

const BadLock kBadLocks[] = {
    {"empty_bass_pad", "Bass", "\"\"", "", "Canvas/Effects/Pad0", "EffectView.Locked", false, "of the Bass pad"},
    {"vox_pad_maybe", "Vox", "maybe", "maybe", "Canvas/Effects/Pad11", "EffectView.Locked", true, "of the Vox pad"},
    {"genre_row_number", "GenreLock_dnb", "\"1\"", "1", "", "", true, "of Drum & Bass"},
};

void PrintTo(const BadLock& lock, std::ostream* out) { *out << lock.name; }

class StoredLockThatIsNoBoolean : public ::testing::TestWithParam<BadLock> {};

TEST_P(StoredLockThatIsNoBoolean, CostsOnlyItsOwnPadOrRow) {
    const BadLock& bad = GetParam();
    std::string script = std::string("set-pref ") + bad.key + " " + bad.value + "\nframes 3\n";
    if (*bad.row)
        script += std::string("expect-value ") + bad.row + " " + bad.field + " " + (bad.lockedByDefault ? "true" : "false") + "\n";
    // The other pads and the crossfader answer.
    script +=
        "tap Canvas/Effects/Pad1\nframes 2\nexpect-value Canvas/Effects/Pad1 EffectView.IsActive true\n"
        "slider Canvas/Crossfader 0.25\nframes 2\nexpect-value GameManager GameManager.crossfader 0.25\n"
        // The collection opens with every row and closes again (which binds the pads anew).
        "tap Canvas/DiscLeft/Collection\nwait 0.5\nexpect Canvas/CollectionPopup active\n"
        "dump open.json\nkey back\nwait 0.5\nexpect Canvas/CollectionPopup inactive\ndump closed.json\n";
    const scenario::Run run = RunScript(script, {"--scene", "2"});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;

    const auto open = run.dump("open.json");
    int rows = 0;
    bool rowLocked = false;
    for (const auto& o : open.at("objects")) {
        const auto& components = o.at("components");
        if (!components.contains("GenreCollectionItem") || !o.at("activeInHierarchy").get<bool>()) continue;
        ++rows;
        if (o.at("path").get<std::string>() == "Canvas/CollectionPopup/Drum & Bass")
            rowLocked = components.at("GenreCollectionItem").at("isLocked").get<bool>();
    }
    EXPECT_EQ(rows, 8) << "every genre has its row";
    EXPECT_TRUE(rowLocked) << "Drum & Bass keeps its own lock";

    const auto closed = run.dump("closed.json");
    if (*bad.row) {
        EXPECT_EQ(Component(closed, bad.row, "EffectView")["Locked"], bad.lockedByDefault) << "after closing the collection";
    }
    EXPECT_EQ(closed["prefs"][bad.key], bad.stored) << "the entry is left as it is";
    EXPECT_EQ(LogCount(run, std::string("stored lock ") + bad.logged + " is no boolean"), 1);
    EXPECT_EQ(LogCount(run, "Exception"), 0);
}

INSTANTIATE_TEST_SUITE_P(PlayScreen, StoredLockThatIsNoBoolean, ::testing::ValuesIn(kBadLocks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
