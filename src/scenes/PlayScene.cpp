#include "scenes/PlayScene.h"

#include "catalogue/GameSoundsInfo.h"
#include "catalogue/PlayerPrefsUtility.h"
#include "decks/DiscPanel.h"
#include "decks/EffectView.h"
#include "decks/GameManager.h"
#include "decks/GenreCollectionItem.h"
#include "decks/MixerHandler.h"
#include "localization/DLocalizeMe.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/AudioLayout.h"
#include "scenes/Fader.h"
#include "platform/ui/LayoutKit.h"
#include "scenes/play/AudioSwitches.h"
#include "scenes/play/CollectionPopup.h"
#include "scenes/play/Crossfader.h"
#include "scenes/play/DeckDecor.h"
#include "scenes/play/EffectsRow.h"
#include "scenes/play/MenuButton.h"
#include "scenes/play/PlayKeys.h"
#include "scenes/play/PortraitLayout.h"
#include "scenes/play/RecorderControls.h"
#include "scenes/play/ServiceObjects.h"
#include "scenes/play/UnlockPopups.h"
#include "ui/PopupTombstone.h"

using engine::GameObject;
using engine::Vector2;
using Direction = engine::Slider::Direction;

namespace {


// How far the record sits from the deck's centre, outwards; the mixer channel takes the inner side.
constexpr float kRecordOffset = 125;

// One deck. `side` is −1 for the left deck and +1 for the right one: the right deck mirrors
// the left, with its mixer channel towards the middle of the screen.
DiscPanel& buildDeck(GameObject& canvas, const std::string& name, float side) {
    GameObject& deck = layout::Element(canvas, name, {side * 480, 40}, {900, 900});
    const float inward = -side;  // towards the centre of the screen
    const float recordX = side * kRecordOffset;  // the record sits towards the screen's edge

    layout::Image(deck, "Platter", "deck_platter", {recordX, 60}, {600, 600}, false);
    // The record art ends at 0.42 of its height from the centre, where the touch ring ends.
    engine::Image& disc = layout::Image(deck, "Disc", "", {recordX, 60}, {650, 650}, false);

    auto& panel = deck.AddComponent<DiscPanel>();
    panel.discImage = &disc;
    panel.playStopButton = &layout::Button(deck, "PlayStop", "btn_play", {recordX - 240, -300}, {120, 120});
    panel.playStopImage = panel.playStopButton->GetComponent<engine::Image>();
    panel.spriteButtonPlay = "btn_play";
    panel.spriteButtonPause = "btn_pause";
    panel.syncButton = &layout::Button(deck, "Sync", "btn_sync", {recordX, -300}, {140, 72});
    engine::Button& fake = layout::Button(deck, "SyncFake", "btn_sync_inert", {recordX, -300}, {140, 72});
    fake.interactable = false;
    panel.syncButtonFake = &fake;
    panel.openCollection = &layout::Button(deck, "Collection", "btn_collection", {recordX + 240, -300}, {120, 120});

    // The loop source: looping, half volume (the crossfader's centre), into the deck's mixer.
    auto& track = deck.AddComponent<engine::AudioSource>();
    track.setLoop(true);
    track.setVolume(0.5f);
    track.setOutputAudioMixerGroup(layout::NeutralMixerGroup(name));
    panel.track = &track;

    GameObject& mixerObject = layout::Element(deck, "Mixer", {inward * 322, 40}, {286, 600});
    mixerObject.AddComponent<engine::Image>().sprite = "panel_mixer";
    auto& mixer = mixerObject.AddComponent<MixerHandler>();
    mixer.discMixer = engine::AudioSystem::Instance().FindMixer(name);
    const char* names[] = {"Tempo", "Pitch", "Reverb", "Filter"};
    const char* labelKeys[] = {"label_tempo", "label_pitch", "label_reverb", "label_filter"};
    engine::Slider* sliders[4];
    for (int i = 0; i < 4; ++i) {
        const float x = -102.0f + 68.0f * static_cast<float>(i);
        const bool filter = i == 3;
        sliders[i] = &layout::Slider(mixerObject, names[i], {x, 20}, {36, 440}, filter ? -1.0f : 0.0f, 1.0f,
                                     i < 2 ? 0.5f : 0.0f, Direction::BottomToTop, "slider_track_v",
                                     "slider_fill_v", "slider_knob_v", {48, 40});
        // One line each, side by side without touching in every language: a long word ("Tonhöhe",
        // "フィルター") is set smaller to fit its column rather than run into the next.
        engine::Text& label = layout::Label(mixerObject, std::string(names[i]) + "Label", "", {x, -262}, {66, 40}, 19);
        label.wrap = false;
        label.bestFit = true;
        label.minFontSize = 12;
        label.gameObject().AddComponent<DTools::DLocalizeMe>().code = labelKeys[i];
    }
    // The filter's fill would start at −1; a two-sided slider shows just its knob.
    sliders[3]->fillRect = nullptr;
    if (auto* fill = sliders[3]->gameObject().Find("Fill Area")) fill->SetActive(false);
    mixer.tempoSlider = sliders[0];
    mixer.pitchSlider = sliders[1];
    mixer.reverbSlider = sliders[2];
    mixer.filterSlider = sliders[3];
    mixer.BindSliders();
    panel.mixer = &mixer;
    playscreen::DecorateDeck(deck, panel, side);
    return panel;
}

// The collection popup's rows come from its row template; its close button and the back key
// close it through the controller, which gives the decks back.
void bindCollection(GameManager& manager, const playscreen::CollectionPopupView& view) {
    manager.collectionPopup = view.animation;
    engine::GameObject* list = view.popup;
    manager.collectionItemPreset = [list](int index) -> GenreCollectionItem& {
        return playscreen::BuildCollectionRow(*list, index);
    };
    engine::Ref<GameManager> ref(&manager);
    auto close = [ref] {
        if (ref) ref->CloseCollection();
    };
    if (view.close) view.close->onClick.Add(manager, close);
    if (view.animation) view.animation->escapeCustomEvent.Add(manager, close);
}

}  // namespace

void BuildPlayScene(engine::Scene& scene) {
    GameObject& canvas = layout::Canvas(scene);
    layout::Stretched(canvas, "Background").AddComponent<engine::Image>().sprite = "bg_play";

    auto& manager = scene.CreateObject("GameManager").AddComponent<GameManager>();
    manager.discLeft = &buildDeck(canvas, "DiscLeft", -1);
    manager.discRight = &buildDeck(canvas, "DiscRight", +1);
    manager.crossfader = &playscreen::BuildCrossfader(canvas);
    for (EffectView* pad : playscreen::BuildEffectsRow(canvas)) manager.effectList.push_back(pad);
    playscreen::BuildAudioSwitches(canvas);
    RecordingUnit& recorder = playscreen::BuildRecorderControls(canvas);
    PlayScreenManager& screen = BuildMenuButton(canvas);
    // Popups above the screen: the collection, then the unlock offers that open over it.
    bindCollection(manager, playscreen::BuildCollectionPopup(canvas));
    playscreen::BuildUnlockPopups(scene, canvas);
    // The keys, and the help that lists them, over everything else of the screen.
    playscreen::BuildPlayKeys(canvas, screen, manager, recorder);
    BuildServiceObjects(scene);
    playscreen::LayOutPortrait(canvas);
    // After every button of the canvas: those without a sound of their own click.
    layout::AddClickSounds(canvas);

    // Last: the fader keeps itself across loads (one per name).
    BuildFader(scene);
}

engine::SceneDefinition::PreloadJob PreloadPlayScene() {
    // The decks open on their saved genres (or the defaults): decode those loops ahead.
    GameSoundsInfo* catalogue = GameSoundsInfo::Instance();
    if (!catalogue) return {};
    std::vector<std::string> clips;
    for (const char* key : {"Genre_LEFT", "Genre_RIGHT"})
        if (const auto* genre = catalogue->FindGenre(PlayerPrefsUtility::Get<std::string>(key, "")))
            clips.push_back(genre->melody.name());
    for (size_t i = 0; i < catalogue->allGenres.size() && i < 2; ++i)
        clips.push_back(catalogue->allGenres[i].melody.name());
    return [clips](const std::function<void(float)>& progress) {
        for (size_t i = 0; i < clips.size(); ++i) {
            engine::AudioClipLibrary::Load(clips[i]);
            progress(static_cast<float>(i + 1) / static_cast<float>(clips.size()));
        }
    };
}
