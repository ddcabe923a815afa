/*
 * Gives the play screen's controls their keys. A key presses a button or moves a slider through
 * KeyShortcuts, so the decks and pads are worked through their controls and not called directly.
 * BuildPlayKeys puts one KeyShortcuts on the screen manager's object and binds everything to it;
 * buildHelp adds a popup with a second KeyShortcuts of its own. PlayKeyRows holds only the text of
 * the help list, which is not derived from the bindings, so a changed key has to be changed in
 * both places.
 */
#include "scenes/play/PlayKeys.h"

#include "decks/DiscPanel.h"
#include "decks/EffectView.h"
#include "decks/GameManager.h"
#include "decks/MixerHandler.h"
#include "flow/PlayScreenManager.h"
#include "localization/DLocalizeMe.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutKit.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "recording/RecordingUnit.h"
#include "scenes/PopupLayout.h"
#include "ui/KeyShortcuts.h"
#include "ui/PopupTombstone.h"

namespace playscreen {

namespace {

// At 0.05 a slider goes from end to end in 20 presses.
constexpr float kSliderStep = 0.05f;     // of a mixer slider's range per press
// The crossfader runs from -1 to 1, so a step is 0.2 and ten presses cross it.
constexpr float kCrossfaderStep = 0.1f;  // of the crossfader's range per press
// The position is the pad's index: "1" is pad 0, "0" is pad 9 and "equals" is pad 11.
constexpr const char* kPadKeys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "minus", "equals"};

struct DeckKeys {
    const char* startStop;
    const char* sync;
    const char* collection;
    // Both arrays must keep the order of the sliders array in bindDeck, which shares their index:
    // on the left deck "w" raises the pitch and "s" lowers it.
    const char* up[4];    // tempo, pitch, reverb, filter
    const char* down[4];
};
constexpr DeckKeys kLeftKeys{"z", "x", "g", {"q", "w", "e", "r"}, {"a", "s", "d", "f"}};
constexpr DeckKeys kRightKeys{"m", "n", "h", {"u", "i", "o", "p"}, {"j", "k", "l", "semicolon"}};

// Binds nothing for a null deck; a deck without a mixer still gets its three button keys. Each
// handler keeps its own copy of the Ref and tests it at the press, since the deck may be gone by
// then.
void bindDeck(KeyShortcuts& keys, const engine::Ref<DiscPanel>& deck, const DeckKeys& k) {
    if (!deck) return;
    DiscPanel* panel = deck.getOrNull();
    keys.Bind(k.startStop, [deck] { if (deck) KeyShortcuts::Press(deck->playStopButton); });
    keys.Bind(k.sync, [deck] { if (deck) KeyShortcuts::Press(deck->syncButton); });
    keys.Bind(k.collection, [deck] { if (deck) KeyShortcuts::Press(deck->openCollection); });
    if (!panel->mixer) return;
    // The sliders are read here, once, while the deck's buttons are looked up at each press. A
    // slider given to the mixer later would have no keys.
    const engine::Ref<engine::Slider> sliders[] = {panel->mixer->tempoSlider, panel->mixer->pitchSlider,
                                                   panel->mixer->reverbSlider, panel->mixer->filterSlider};
    for (int i = 0; i < 4; ++i) {
        const engine::Ref<engine::Slider> slider = sliders[i];
        keys.Bind(k.up[i], [slider] { KeyShortcuts::Step(slider, kSliderStep); }, true);
        keys.Bind(k.down[i], [slider] { KeyShortcuts::Step(slider, -kSliderStep); }, true);
    }
}

// Gives a null Ref when no object has that name or the object has no button.
engine::Ref<engine::Button> buttonAt(engine::GameObject& canvas, const char* name) {
    engine::GameObject* object = canvas.Find(name);
    return object ? object->GetComponent<engine::Button>() : nullptr;
}

// The list of keys in a popup over the screen; its own keys close it again.
void buildHelp(engine::GameObject& canvas, KeyShortcuts& screenKeys) {
    const engine::Vector2 panelSize{1560, 1000};
    layout::PopupParts parts = layout::Popup(canvas, "HelpOverlay", panelSize, "popup_panel");
    engine::GameObject& panel = parts.panel.gameObject();
    // The message label is the title.
    auto* titleRect = parts.message.GetComponent<engine::RectTransform>();
    // With a panel 1000 high the title's centre is at y 420, and the first row's, below, at 330.
    titleRect->anchoredPosition = {0, panelSize.y / 2 - 80};
    titleRect->sizeDelta = {panelSize.x - 120, 70};
    parts.message.fontSize = 48;
    parts.message.gameObject().AddComponent<DTools::DLocalizeMe>().code = "help_title";

    const auto& rows = PlayKeyRows();
    const float rowHeight = 56;
    const float top = panelSize.y / 2 - 170;
    // Rows go down 56 at a time, so the last of the 14 is centred at 330 - 56 * 13 = -398. The
    // panel ends at -500: one more row fits, a second needs a taller panel or lower rows.
    for (size_t i = 0; i < rows.size(); ++i) {
        const float y = top - rowHeight * static_cast<float>(i);
        const std::string name = "Row" + std::to_string(i);
        // The keys end at x -430 + 220 = -210 and the texts start at 280 - 450 = -170. Aligned
        // towards each other, the two columns keep a gap of 40.
        engine::Text& keys = layout::Label(panel, name + "Keys", rows[i].keys, {-430, y}, {440, rowHeight}, 30,
                                           {1.0f, 0.78f, 0.35f, 1.0f});
        keys.SetAlignment(engine::HorizontalAlign::Right, engine::VerticalAlign::Middle);
        keys.wrap = false;
        engine::Text& what = layout::Label(panel, name + "Text", "", {280, y}, {900, rowHeight}, 30);
        what.SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Middle);
        what.wrap = false;
        what.bestFit = true;
        what.minFontSize = 24;
        what.gameObject().AddComponent<DTools::DLocalizeMe>().code = rows[i].textKey;
    }

    // The handlers hold a plain pointer, so the popup must live as long as the screen's keys. The
    // same two keys are bound in both sets: the screen's set shows the popup, the panel's own set
    // hides it.
    PopupTombstone* help = &parts.panel;
    screenKeys.Bind("question", [help] { help->Show(); });
    screenKeys.Bind("f1", [help] { help->Show(); });
    auto& own = panel.AddComponent<KeyShortcuts>();
    own.owner = help;
    own.Bind("question", [help] { help->Hide(); });
    own.Bind("f1", [help] { help->Hide(); });
}

}  // namespace

// The list is made on the first call and kept until the program ends, so the returned reference
// stays valid. Its order is the order on the panel, from the top. Esc and F11 are listed although
// they are not bound below.
const std::vector<KeyHelpRow>& PlayKeyRows() {
    static const std::vector<KeyHelpRow> rows = {
        {"Z  /  M", "help_startstop", "Start or stop the left / right deck"},
        {"X  /  N", "help_sync", "Sync the left / right deck"},
        {"G  /  H", "help_collection", "Genres for the left / right deck"},
        {"Q A   W S   E D   R F", "help_left_sliders", "Left deck: tempo, pitch, reverb, filter up / down"},
        {"U J   I K   O L   P ;", "help_right_sliders", "Right deck: tempo, pitch, reverb, filter up / down"},
        {"C   V   B", "help_crossfader_ends", "Crossfader: left end, centre, right end"},
        {"\u2190  \u2192", "help_crossfader_step", "Crossfader one step left / right"},
        {"1 2 \u2026 9 0  -  =", "help_pads", "The twelve effect pads, left to right"},
        {"Enter", "help_record", "Start or stop recording"},
        {"Tab", "help_share", "Share the recording"},
        {"F2  /  F3", "help_mute", "Interface sounds / music on or off"},
        {"Esc", "help_back", "Back: close the top window, or go to the menu"},
        {"?   F1", "help_help", "Show or hide this list"},
        {"F11", "help_fullscreen", "Full screen"},
    };
    return rows;
}

// The decks, pads, crossfader and recorder buttons are read during this call, so the manager and
// recorder must have them already; a pad added to the list later gets no key.
void BuildPlayKeys(engine::GameObject& canvas, PlayScreenManager& screen, GameManager& manager,
                   RecordingUnit& recorder) {
    auto& keys = screen.gameObject().AddComponent<KeyShortcuts>();
    keys.owner = &screen;
    bindDeck(keys, manager.discLeft, kLeftKeys);
    bindDeck(keys, manager.discRight, kRightKeys);

    // Stops at the shorter list: pads beyond the twelfth get no key, and with fewer pads the spare
    // keys stay unbound.
    for (size_t i = 0; i < manager.effectList.size() && i < std::size(kPadKeys); ++i) {
        engine::Ref<EffectView> pad = manager.effectList[i];
        keys.Bind(kPadKeys[i], [pad] {
            if (pad) KeyShortcuts::Press(pad->GetComponent<engine::Button>());
        });
    }

    const engine::Ref<engine::Slider> fader = manager.crossfader;
    keys.Bind("c", [fader] { if (fader) KeyShortcuts::SetTo(fader, fader->minValue()); });
    keys.Bind("v", [fader] {
        // The middle of the range, which is 0 for -1 to 1, where both decks play.
        if (fader) KeyShortcuts::SetTo(fader, (fader->minValue() + fader->maxValue()) / 2);
    });
    keys.Bind("b", [fader] { if (fader) KeyShortcuts::SetTo(fader, fader->maxValue()); });
    keys.Bind("left", [fader] { KeyShortcuts::Step(fader, -kCrossfaderStep); }, true);
    keys.Bind("right", [fader] { KeyShortcuts::Step(fader, kCrossfaderStep); }, true);

    const engine::Ref<engine::Button> rec = recorder.recButton, share = recorder.shareButton;
    keys.Bind("return", [rec] { KeyShortcuts::Press(rec); });
    keys.Bind("tab", [share] { KeyShortcuts::Press(share); });
    // Found by name, so the audio switches must be on the canvas before this runs, and renaming
    // them there means renaming them here.
    const engine::Ref<engine::Button> sounds = buttonAt(canvas, "SoundButton"), music = buttonAt(canvas, "MusicButton");
    keys.Bind("f2", [sounds] { KeyShortcuts::Press(sounds); });
    keys.Bind("f3", [music] { KeyShortcuts::Press(music); });

    // Last, so that the help popup is drawn above what the canvas already holds.
    buildHelp(canvas, keys);
}

}  // namespace playscreen
