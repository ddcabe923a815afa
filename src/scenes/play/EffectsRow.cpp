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
#include "scenes/LayoutKit.h"

namespace playscreen {
namespace {

using engine::GameObject;

// Until the play-screen controller binds the pads: each pad takes the effects of the decks'
// genres (the catalogue's first two while a deck has none), follows the decks' volumes, and a
// tap switches it on in time with the pads already running or with the left deck.
class EffectPadWiring : public engine::Component {
    ENGINE_COMPONENT(EffectPadWiring)
public:
    std::vector<engine::Ref<EffectView>> pads;
    engine::Ref<DiscPanel> discLeft;
    engine::Ref<DiscPanel> discRight;
    engine::Ref<AudioComponent> soundLocked;

protected:
    // After every Start of the first frame, when the decks know their genres.
    void Update() override {
        if (bound_) return;
        bound_ = true;
        InitEffects();
    }

private:
    const GameSoundsInfo::Genre* genreOf(const engine::Ref<DiscPanel>& deck, size_t fallback) const {
        if (deck && deck->Genre()) return deck->Genre();
        GameSoundsInfo* catalogue = GameSoundsInfo::Instance();
        return catalogue && catalogue->allGenres.size() > fallback ? &catalogue->allGenres[fallback] : nullptr;
    }

    void InitEffects() {
        const GameSoundsInfo::Genre* main = genreOf(discLeft, 0);
        const GameSoundsInfo::Genre* secondary = genreOf(discRight, 1);
        for (size_t i = 0; i < pads.size(); ++i) {
            EffectView* pad = pads[i].getOrNull();
            if (!pad) continue;
            if (main && secondary && i < main->fxList.size() && i < secondary->fxList.size())
                pad->Init(main->fxList[i], secondary->fxList[i]);
            pad->onClickAction = [this](EffectView& clicked) { OnEffectClick(clicked); };
            auto& composition = pad->effectComposition();
            composition.ListenToVolume(DiscSide::LEFT, [this] { return deckVolume(discLeft); });
            composition.ListenToVolume(DiscSide::RIGHT, [this] { return deckVolume(discRight); });
        }
    }

    static float deckVolume(const engine::Ref<DiscPanel>& deck) {
        return deck && deck->IsPlaying() && deck->track ? deck->track->volume() : 0.0f;
    }

    void OnEffectClick(EffectView& effect) {
        if (effect.Locked()) {
            // Unlocking through a rewarded video comes with the advertising screens.
            if (soundLocked) soundLocked->Execute();
            return;
        }
        auto& composition = effect.effectComposition();
        if (effect.IsActive()) {
            composition.Stop();
            composition.SetTimeAll(0);
            effect.SetIsActive(false);
            return;
        }
        composition.Play();
        EffectView* running = nullptr;
        for (const auto& pad : pads)
            if (pad && pad.getOrNull() != &effect && pad->IsActive()) {
                running = pad.getOrNull();
                break;
            }
        if (running) {
            for (DiscSide side : {DiscSide::LEFT, DiscSide::RIGHT}) {
                const float length = composition.GetLength(side);
                const float t = running->effectComposition().GetTime(side);
                composition.SetTime(side, length > 0 ? std::fmod(t, length) : 0.0f);
            }
        } else if (discLeft && discLeft->IsPlaying() && discLeft->track && composition.GetLength(DiscSide::LEFT) > 0) {
            const float left = composition.GetLength(DiscSide::LEFT);
            const float t = std::fmod(discLeft->track->time(), left);
            composition.SetTime(DiscSide::LEFT, t);
            composition.SetTime(DiscSide::RIGHT, t * (composition.GetLength(DiscSide::RIGHT) / left));
        } else {
            composition.SetTimeAll(0);
        }
        effect.SetIsActive(true);
    }

    bool bound_ = false;
};

// A mixer group as the layout has it: every parameter neutral (groups outlive scenes).
engine::AudioMixer* neutralGroup(const std::string& name) {
    engine::AudioMixer* mixer = engine::AudioSystem::Instance().CreateMixer(name);
    if (!mixer) return nullptr;
    mixer->SetFloat("Tempo", 1.0f);
    mixer->SetFloat("Pitch", 1.0f);
    mixer->SetFloat("HS", 10.0f);
    mixer->SetFloat("LS", 22000.0f);
    mixer->SetFloat("Reverb", -10000.0f);
    return mixer;
}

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
    const float x = -770.0f + 140.0f * static_cast<float>(index);
    engine::Button& button = layout::Button(row, "Pad" + std::to_string(index), "pad_off", {x, 0}, {124, 84});
    GameObject& go = button.gameObject();
    engine::Text& label = layout::Label(go, "Label", "", {0, 0}, {116, 30}, 19);
    engine::Image& lock = layout::Image(go, "Lock", "lock_overlay", {0, 0}, {124, 84}, false);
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

MixerHandler* deckMixer(GameObject& canvas, const char* deck) {
    GameObject* mixer = canvas.Find(std::string(deck) + "/Mixer");
    return mixer ? mixer->GetComponent<MixerHandler>() : nullptr;
}

}  // namespace

std::vector<EffectView*> BuildEffectsRow(GameObject& canvas) {
    engine::AudioMixer* left = neutralGroup("EffectsLeft");
    engine::AudioMixer* right = neutralGroup("EffectsRight");
    // Each deck's sliders move its side of the pads.
    if (MixerHandler* m = deckMixer(canvas, "DiscLeft")) m->effectsMixer = left;
    if (MixerHandler* m = deckMixer(canvas, "DiscRight")) m->effectsMixer = right;

    GameObject& row = layout::Element(canvas, "Effects", {0, -415}, {1700, 84});
    std::vector<EffectView*> pads;
    for (int i = 0; i < kEffectPadCount; ++i) pads.push_back(&buildPad(row, i, left, right));

    auto& wiring = row.AddComponent<EffectPadWiring>();
    for (EffectView* pad : pads) wiring.pads.push_back(pad);
    auto deck = [&](const char* name) -> DiscPanel* {
        GameObject* object = canvas.Find(name);
        return object ? object->GetComponent<DiscPanel>() : nullptr;
    };
    wiring.discLeft = deck("DiscLeft");
    wiring.discRight = deck("DiscRight");
    wiring.soundLocked = &padSound(row, "SoundLocked", InterfaceSoundNames::LOCKED);
    return pads;
}

}  // namespace playscreen
