/*
 * Builds the row of effect pads and ties their loops to the decks' mixers. BuildEffectsRow makes
 * one mixer group per side, gives each to the matching deck's MixerHandler, and passes the same
 * two groups to every pad. A pad has one looping source per side, so a deck's handler and that
 * side of all the pads share a group.
 */
#include "scenes/play/EffectsRow.h"

#include <cmath>
#include <string>

#include "audio/AudioComponent.h"
#include "audio/InterfaceSoundNames.h"
#include "catalogue/GameSoundsInfo.h"
#include "decks/DiscPanel.h"
#include "decks/EffectView.h"
#include "decks/MixerHandler.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/AudioLayout.h"
#include "platform/ui/LayoutKit.h"

namespace playscreen {
namespace {

using engine::GameObject;

// The source starts at volume 0 and without a clip, so it is silent until both are set elsewhere.
engine::AudioSource& loopSource(GameObject& pad, const std::string& name, engine::AudioMixer* group) {
    auto& source = pad.CreateChild(name).AddComponent<engine::AudioSource>();
    source.setLoop(true);
    source.setVolume(0);
    source.setOutputAudioMixerGroup(group);
    return source;
}

AudioComponent& padSound(GameObject& pad, const std::string& name, const char* clip) {
    auto& sound = pad.CreateChild(name).AddComponent<AudioComponent>();
    sound.clip = engine::AudioClipLibrary::Load(clip);
    return sound;
}

EffectView& buildPad(GameObject& row, int index, engine::AudioMixer* left, engine::AudioMixer* right) {
    // Centres run from -770 for pad 0 to -770 + 140 * 11 = 770 for pad 11, so the row is
    // symmetric. Pads 124 wide leave gaps of 16.
    const float x = -770.0f + 140.0f * static_cast<float>(index);
    engine::Button& button = layout::Button(row, "Pad" + std::to_string(index), "pad_off", {x, 0}, {124, 84});
    GameObject& go = button.gameObject();
    engine::Text& label = layout::Label(go, "Label", "", {0, 0}, {116, 30}, 19);
    // A locked pad keeps its name readable: the lock is a badge on its corner, clear of the label.
    engine::Image& lock = layout::Image(go, "Lock", "lock_badge", {50, 30}, {36, 36}, false);
    lock.gameObject().SetActive(false);

    auto& pad = go.AddComponent<EffectView>();
    pad.effectLeft = &loopSource(go, "SourceLeft", left);
    pad.effectRight = &loopSource(go, "SourceRight", right);
    pad.offSprite = "pad_off";
    pad.onSprite = "pad_on";
    pad.soundActivate = &padSound(go, "SoundOn", InterfaceSoundNames::PAD_ON);
    pad.soundDeactivate = &padSound(go, "SoundOff", InterfaceSoundNames::PAD_OFF);
    pad.labelText = &label;
    pad.lockingLayer = &lock.gameObject();
    return pad;
}

// Looks the mixer up by path, such as "DiscLeft/Mixer". The result is null if the deck is not
// built yet or has no MixerHandler; the caller then skips it without an error, and that deck's
// handler never gets its effects group.
MixerHandler* deckMixer(GameObject& canvas, const char* deck) {
    GameObject* mixer = canvas.Find(std::string(deck) + "/Mixer");
    return mixer ? mixer->GetComponent<MixerHandler>() : nullptr;
}

}  // namespace

std::vector<EffectView*> BuildEffectsRow(GameObject& canvas) {
    engine::AudioMixer* left = layout::NeutralMixerGroup("EffectsLeft");
    engine::AudioMixer* right = layout::NeutralMixerGroup("EffectsRight");
    // Each deck's sliders move its side of the pads.
    if (MixerHandler* m = deckMixer(canvas, "DiscLeft")) m->effectsMixer = left;
    if (MixerHandler* m = deckMixer(canvas, "DiscRight")) m->effectsMixer = right;

    GameObject& row = layout::Element(canvas, "Effects", {0, -415}, {1700, 84});
    // The scene owns the pads; the vector only points to them, with pad i at index i.
    std::vector<EffectView*> pads;
    for (int i = 0; i < kEffectPadCount; ++i) pads.push_back(&buildPad(row, i, left, right));
    return pads;
}

}  // namespace playscreen
