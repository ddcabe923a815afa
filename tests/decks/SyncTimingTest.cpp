// Syncs and pad joins pinned to the sample: on the play screen, headless, every loop a ramp,
// judged on the sources' sample positions (all read back from one and the same audio block).
// After a sync the synced deck, and after a join the joining pad, stand exactly where they were
// put, 1 s and 8 s later, at any tempo gap and across genres. With the key shift on in one
// group and not in the other (or in two groups whose shifters are at other points of their
// cycles), what is heard can only be as exact as the shifter's own delay, which wanders by
// about a millisecond with its splices: those cases must land within that, not a delay late.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DeckFixture.h"
#include "decks/EffectView.h"
#include "decks/GameManager.h"
#include "platform/ui/Button.h"

namespace {

constexpr double kRate = 48000;

// "Slow" at 120 bpm and "Fast" at 125 bpm: melodies of four bars (8 s, 7.68 s), effects of two.
struct GenreLoops {
    const char* name;
    double bpm;
    double melodySeconds() const { return 16 * 60 / bpm; }
    double effectSeconds() const { return 8 * 60 / bpm; }
};
constexpr GenreLoops kSlow{"Slow", 120}, kFast{"Fast", 125};
const GenreLoops& loopsOf(const std::string& name) { return name == kSlow.name ? kSlow : kFast; }

std::unique_ptr<GameSoundsInfo> TempoCatalogue() {
    const char* kinds[] = {"Bass", "Drums", "Drive", "Power", "Kick", "FX",
                           "Pulsing", "Click", "Atmo", "Warp", "Voice", "Vox"};
    std::string text = R"({"genres": [)";
    for (const GenreLoops* g : {&kSlow, &kFast}) {
        const std::string id = g->name;
        if (g != &kSlow) text += ",";
        text += R"({"name": ")" + id + R"(", "melody": "m_)" + id + R"(", "preview": "m_)" + id +
                R"(", "prefsKey": "L_)" + id + R"(", "collectionSprite": "c", "discSprite": "d", "lockedByDefault": false, "bpm": )" +
                std::to_string(static_cast<int>(g->bpm)) + R"(, "fxList": [)";
        for (int i = 0; i < 12; ++i)
            text += std::string(i ? "," : "") + R"({"name": ")" + kinds[i] + R"(", "clip": "fx_)" + id + R"(", "lockedByDefault": false})";
        text += "]}";
    }
    text += "]}";
    std::vector<std::string> problems;
    return GameSoundsInfo::Parse(text, &problems, false);
}

enum class Action { SyncRight, SyncLeft, PadJoinsDeck, PadJoinsPad, PadAfterSync, SyncToPad, PadChain };

constexpr double kExact = 0.5;                 // frames: the very sample
constexpr double kKeyShift = 0.0015 * 48000;  // frames: the key shift's own wander

struct Case {
    const char* name;
    const char* leftGenre;
    const char* rightGenre;
    float leftTempo, rightTempo;  // slider values (0.5: +0 %)
    float leftKey, rightKey;      // pitch slider values (0.5: off; 0.7: key x 1.2)
    Action action;
    double tolerance = kExact;  // frames
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class SyncTiming : public test::DeckTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        DeckTest::SetUp();
        for (const GenreLoops* g : {&kSlow, &kFast}) {
            const std::string melody = std::string("m_") + g->name, fx = std::string("fx_") + g->name;
            engine::AudioClipLibrary::Register(melody, test::RampClip(melody, g->melodySeconds()));
            engine::AudioClipLibrary::Register(fx, test::RampClip(fx, g->effectSeconds()));
        }
        GameSoundsInfo::SetInstance(TempoCatalogue());
        engine::PlayerPrefs::SetString("Genre_LEFT", GetParam().leftGenre);
        engine::PlayerPrefs::SetString("Genre_RIGHT", GetParam().rightGenre);
        LoadPlayScreen();
        manager = find<GameManager>("GameManager");
        ASSERT_NE(manager, nullptr);
    }
    void press(DiscPanel& deck, const char* button) {
        deck.gameObject().Find(button)->GetComponent<engine::Button>()->onClick.Invoke();
        frame();
    }
    void tap(int pad) {
        manager->effectList.at(static_cast<size_t>(pad))->GetComponent<engine::Button>()->onClick.Invoke();
        frame();
    }
    double padTime(int pad, DiscSide side) {
        return manager->effectList.at(static_cast<size_t>(pad))->effectComposition().GetTime(side);
    }
    // How many output frames `time` stands off `expected` in a loop of `length` seconds.
    static double framesOff(double time, double expected, double length) {
        double off = std::fmod(time - expected, length);
        if (off > length / 2) off -= length;
        if (off < -length / 2) off += length;
        return off * kRate;
    }
    GameManager* manager = nullptr;
};

TEST_P(SyncTiming, LandsOnTheSampleAndStaysThere) {
    const Case& c = GetParam();
    const GenreLoops& l = loopsOf(c.leftGenre);
    const GenreLoops& r = loopsOf(c.rightGenre);
    left->mixer->tempoSlider->SetValue(c.leftTempo);
    right->mixer->tempoSlider->SetValue(c.rightTempo);
    left->mixer->pitchSlider->SetValue(c.leftKey);
    right->mixer->pitchSlider->SetValue(c.rightKey);
    press(*left, "PlayStop");
    frames(37);
    press(*right, "PlayStop");
    frames(23);

    // Each check: a source's time, where it must be (seconds), in a loop of that length.
    struct Check {
        const char* what;
        double time, expected, length;
    };
    std::vector<Check> checks;
    auto measure = [&] {
        checks.clear();
        const double tl = left->track->time(), tr = right->track->time();
        switch (c.action) {
            case Action::SyncRight:
                checks.push_back({"right deck", tr, tl * l.bpm / r.bpm, r.melodySeconds()});
                break;
            case Action::SyncLeft:
                checks.push_back({"left deck", tl, tr * r.bpm / l.bpm, l.melodySeconds()});
                break;
            case Action::PadJoinsDeck:
                checks.push_back({"pad's left side", padTime(0, DiscSide::LEFT), tl, l.effectSeconds()});
                checks.push_back({"pad's right side", padTime(0, DiscSide::RIGHT), tl * l.bpm / r.bpm, r.effectSeconds()});
                break;
            case Action::PadJoinsPad:
                for (DiscSide side : {DiscSide::LEFT, DiscSide::RIGHT})
                    checks.push_back({side == DiscSide::LEFT ? "second pad's left side" : "second pad's right side",
                                      padTime(1, side), padTime(0, side),
                                      (side == DiscSide::LEFT ? l : r).effectSeconds()});
                break;
            case Action::PadAfterSync:
                checks.push_back({"right deck", tr, tl * l.bpm / r.bpm, r.melodySeconds()});
                checks.push_back({"pad's right side vs the right deck", padTime(0, DiscSide::RIGHT), tr, r.effectSeconds()});
                checks.push_back({"pad's left side vs the left deck", padTime(0, DiscSide::LEFT), tl, l.effectSeconds()});
                break;
            case Action::SyncToPad:
                checks.push_back({"right deck vs the pad's right side", tr, padTime(0, DiscSide::RIGHT), r.effectSeconds()});
                break;
            case Action::PadChain:
                checks.push_back({"fourth pad of a chain vs the deck", padTime(3, DiscSide::LEFT), tl, l.effectSeconds()});
                break;
        }
    };
    switch (c.action) {
        case Action::SyncRight: manager->SyncDisc(*right); break;
        case Action::SyncLeft: manager->SyncDisc(*left); break;
        case Action::PadJoinsDeck: tap(0); break;
        case Action::PadJoinsPad:
            tap(0);
            frames(29);
            tap(1);
            break;
        case Action::PadAfterSync:
            manager->SyncDisc(*right);
            frames(31);
            tap(0);
            break;
        case Action::SyncToPad:
            tap(0);
            frames(29);
            manager->SyncDisc(*right);
            break;
        case Action::PadChain:
            // Each pad joins the one before it, which then stops: errors would add up.
            tap(0);
            for (int pad = 1; pad < 4; ++pad) {
                frames(13);
                tap(pad);
                tap(pad - 1);
            }
            break;
    }
    for (int seconds : {1, 8}) {
        frames(seconds == 1 ? 60 : 420);
        measure();
        for (const Check& k : checks)
            EXPECT_NEAR(framesOff(k.time, k.expected, k.length), 0.0, c.tolerance) << k.what << ", " << seconds << " s after";
    }
    if (c.action == Action::SyncRight || c.action == Action::SyncLeft) {
        // The synced deck plays the other's beats per minute, and its slider shows it.
        EXPECT_NEAR(left->Bpm(), right->Bpm(), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncTiming,
    ::testing::Values(Case{"SyncAtTempoGap0", "Slow", "Slow", 0.5f, 0.5f, 0.5f, 0.5f, Action::SyncLeft},
                      Case{"SyncAtTempoGap0_1", "Slow", "Slow", 0.5f, 0.6f, 0.5f, 0.5f, Action::SyncLeft},
                      Case{"SyncAtTempoGap0_5", "Slow", "Slow", 0.5f, 1.0f, 0.5f, 0.5f, Action::SyncLeft},
                      Case{"SyncAtTempoGap0_5Down", "Slow", "Slow", 0.8f, 0.3f, 0.5f, 0.5f, Action::SyncRight},
                      Case{"SyncAcrossGenres", "Slow", "Fast", 0.5f, 0.5f, 0.5f, 0.5f, Action::SyncRight},
                      Case{"SyncAcrossGenresAtAGap", "Fast", "Slow", 0.4f, 0.65f, 0.5f, 0.5f, Action::SyncLeft},
                      Case{"SyncWithTheKeyShiftOn", "Slow", "Slow", 0.5f, 0.6f, 0.7f, 0.5f, Action::SyncLeft, kKeyShift},
                      Case{"SyncWithTheKeyShiftOnBoth", "Slow", "Slow", 0.5f, 0.5f, 0.7f, 0.7f, Action::SyncRight, kKeyShift},
                      Case{"SyncToTheFirstRunningPad", "Slow", "Fast", 0.5f, 0.7f, 0.5f, 0.5f, Action::SyncToPad},
                      Case{"PadJoinsTheMainDeck", "Slow", "Fast", 0.5f, 0.46f, 0.5f, 0.5f, Action::PadJoinsDeck},
                      Case{"PadJoinsTheMainDeckKeyShiftOn", "Slow", "Slow", 0.5f, 0.5f, 0.7f, 0.5f, Action::PadJoinsDeck, kKeyShift},
                      Case{"PadsJoinedOneAfterAnotherKeyShiftOn", "Slow", "Slow", 0.5f, 0.5f, 0.7f, 0.5f, Action::PadChain, kKeyShift},
                      Case{"PadJoinsARunningPad", "Slow", "Fast", 0.6f, 0.5f, 0.5f, 0.5f, Action::PadJoinsPad},
                      Case{"PadJoinsARunningPadKeyShiftOn", "Slow", "Slow", 0.5f, 0.5f, 0.7f, 0.7f, Action::PadJoinsPad},
                      Case{"PadAfterSyncingTheRightDeck", "Slow", "Fast", 0.45f, 0.5f, 0.5f, 0.5f, Action::PadAfterSync}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
