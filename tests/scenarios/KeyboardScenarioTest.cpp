// The play screen's keyboard through the real program: every control answers its key while the
// screen is on top, the help lists the keys on "?" and F1, and a key never reaches the screen
// under an open popup.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/ProgramRunner.h"
#include "scenarios/ScenarioSupport.h"

using nlohmann::json;

namespace {

// Reads activeInHierarchy rather than the object's own active flag, so a popup also counts as
// closed when one of its parents is off.
bool active(const json& dump, const std::string& path) {
    return scenario::Object(dump, path)["activeInHierarchy"].get<bool>();
}
double slider(const json& dump, const std::string& path) {
    return scenario::Component(dump, path, "Slider")["value"].get<double>();
}
// The deck is named by its object directly under Canvas, such as "DiscLeft". The state comes from
// the panel's own flag, so it doesn't depend on the build having loops to play.
bool playing(const json& dump, const std::string& deck) {
    return scenario::Component(dump, "Canvas/" + deck, "DiscPanel")["isPlaying"].get<bool>();
}

// One key in its own frame, then a frame for what it started.
std::string press(const std::string& key) { return "key " + key + "\nframes 2\n"; }

TEST(Keyboard, EveryPlayScreenControlAnswersItsKey) {
    // The order matters. The first z and m start both decks, and the crossfader jumps c, b and v
    // come last, each with its own dump because the next one overwrites the value. The equals key
    // opens the offer on a locked pad, and the return right after it is meant to be lost. Only
    // after the back key does the same return reach the record control.
    const std::string script = "frames 3\n" + press("z") + press("m") + press("q") + press("q") + press("k") +
                               press("semicolon") + press("right") + press("right") + "dump steps.json\n" +
                               press("c") + "dump left.json\n" + press("b") + "dump right.json\n" + press("v") +
                               press("1") + press("equals") + "wait 0.3\n" + press("return") + "dump rest.json\n" +
                               "key back\nwait 0.3\n" + press("f3") + press("return") + "dump after.json\n" +
                               press("return") + press("z") + press("m") + "dump stopped.json\n";
    const scenario::Run run = scenario::RunScript(script, {"--scene", "2"});

    const json steps = run.dump("steps.json");
    EXPECT_TRUE(playing(steps, "DiscLeft"));
    EXPECT_TRUE(playing(steps, "DiscRight"));
    // The slider rests at 0.5, so two presses of q give 0.5 + 2 × 0.05 = 0.6. One press of k takes
    // the right pitch the other way, 0.5 - 0.05 = 0.45.
    EXPECT_NEAR(slider(steps, "Canvas/DiscLeft/Mixer/Tempo"), 0.6, 1e-4) << "two steps up of 5 %";
    EXPECT_NEAR(slider(steps, "Canvas/DiscRight/Mixer/Pitch"), 0.45, 1e-4);
    EXPECT_NEAR(slider(steps, "Canvas/DiscRight/Mixer/Filter"), -0.1, 1e-4);
    // Two presses of the right key move the crossfader by 0.4 together. The jumps that follow go
    // to fixed positions, -1, 1 and 0, whatever the value was before.
    EXPECT_NEAR(slider(steps, "Canvas/Crossfader"), 0.4, 1e-4);
    EXPECT_NEAR(slider(run.dump("left.json"), "Canvas/Crossfader"), -1.0, 1e-4);
    EXPECT_NEAR(slider(run.dump("right.json"), "Canvas/Crossfader"), 1.0, 1e-4);

    const json rest = run.dump("rest.json");
    // The dump before this one left the crossfader at 1.0, so a zero here can only come from the v
    // key.
    EXPECT_NEAR(slider(rest, "Canvas/Crossfader"), 0.0, 1e-4);
    EXPECT_EQ(scenario::Component(rest, "Canvas/Effects/Pad0", "EffectView")["IsActive"], true);
    EXPECT_EQ(scenario::Component(rest, "Canvas/Effects/Pad11", "EffectView")["IsActive"], false) << "locked";
    EXPECT_TRUE(active(rest, "Canvas/UnlockEffectPopup")) << "a locked pad's key offers the video, as a tap does";
    EXPECT_EQ(scenario::Component(rest, "Canvas", "RecordingUnit")["IsRecording"], false)
        << "the offer is on top: the record key waits";

    const json after = run.dump("after.json");
    EXPECT_FALSE(active(after, "Canvas/UnlockEffectPopup"));
    // The back key closed the offer and both decks are still playing, so the same return that was
    // ignored before now starts the recording.
    EXPECT_EQ(scenario::Component(after, "Canvas", "RecordingUnit")["IsRecording"], true);
    EXPECT_EQ(after["prefs"]["Mute_Music"], 1);

    const json stopped = run.dump("stopped.json");
    // The second z and m stop what the first pair started, which shows that each of these keys
    // toggles its deck.
    EXPECT_FALSE(playing(stopped, "DiscLeft"));
    EXPECT_FALSE(playing(stopped, "DiscRight"));
}

TEST(Keyboard, QuestionMarkAndF1ShowTheKeysAndTheScreenIgnoresItsKeysMeanwhile) {
    // The first z is pressed under the open help and the second after the help is gone. As z is a
    // toggle, a first press that leaked through would start the deck and the second would stop it,
    // so both the help dump and the last dump would fail. The help is closed once by its own key
    // and once by the back key.
    const std::string script = "frames 3\n" + press("question") + "wait 0.3\n" + press("z") + "dump help.json\n" +
                               press("question") + "wait 0.3\ndump closed.json\n" + press("f1") + "wait 0.3\n" +
                               "dump f1.json\nkey back\nwait 0.3\n" + press("z") + "dump back.json\n";
    const scenario::Run run = scenario::RunScript(script, {"--scene", "2"});
    const json help = run.dump("help.json");
    EXPECT_TRUE(active(help, "Canvas/HelpOverlay/Panel"));
    EXPECT_FALSE(playing(help, "DiscLeft")) << "a screen key acted under the help";
    EXPECT_EQ(scenario::Component(help, "Canvas/HelpOverlay/Panel/Row0Text", "Text")["text"],
              "Start or stop the left / right deck");
    EXPECT_FALSE(active(run.dump("closed.json"), "Canvas/HelpOverlay/Panel"));
    EXPECT_TRUE(active(run.dump("f1.json"), "Canvas/HelpOverlay/Panel"));
    const json back = run.dump("back.json");
    EXPECT_FALSE(active(back, "Canvas/HelpOverlay/Panel")) << "the back key closes the help";
    // Still being in scene 2 shows that one back press was used up by the help and did not also
    // leave the play screen.
    EXPECT_EQ(back["scenes"][0]["index"], 2) << "and only the help";
    EXPECT_TRUE(playing(back, "DiscLeft"));
}

TEST(Keyboard, TheHelpSpeaksTheInterfaceLanguage) {
    const scenario::Run run =
        scenario::RunScript("frames 3\n" + press("f1") + "wait 0.3\ndump help.json\n", {"--scene", "2", "--lang", "German"});
    const json help = run.dump("help.json");
    // The title and the first row are compared as whole German strings, so a fallback to the
    // English text would fail here.
    EXPECT_EQ(scenario::Component(help, "Canvas/HelpOverlay/Panel/Message", "Text")["text"], "Tastatur");
    EXPECT_EQ(scenario::Component(help, "Canvas/HelpOverlay/Panel/Row0Text", "Text")["text"],
              "Linkes / rechtes Deck starten oder stoppen");
}

}  // namespace
