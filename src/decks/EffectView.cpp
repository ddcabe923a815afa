/*
 * Runs a pad that pairs two loop sources, one per deck side, with a picture, a lock overlay and
 * switch sounds. Awake binds the click and builds the Composition, and has to come before Init,
 * which otherwise finds nothing to give the clips to. From then on Update pulls each side's volume
 * from its provider every frame. A click is only handed to onClickAction; switching the pad and
 * starting its loops are separate calls, so neither brings about the other.
 */
#include "decks/EffectView.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "audio/AudioComponent.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// ---- Composition ----

EffectView::Composition::Composition(engine::AudioSource* sourceLeft, engine::AudioSource* sourceRight)
    : sources{engine::Ref<engine::AudioSource>(sourceLeft), engine::Ref<engine::AudioSource>(sourceRight)} {}

engine::AudioSource* EffectView::Composition::GetSource(DiscSide side) const {
    switch (side) {
        case DiscSide::LEFT: return sources[0].getOrNull();
        case DiscSide::RIGHT: return sources[1].getOrNull();
    }
    return nullptr;
}

void EffectView::Composition::SetClip(DiscSide side, engine::AudioClipPtr clip) {
    if (auto* source = GetSource(side)) source->setClip(std::move(clip));
}

// Only stores the provider; the source's volume changes at the next Update. Whatever the provider
// captures must stay valid until it is replaced or the Composition is destroyed.
void EffectView::Composition::ListenToVolume(DiscSide side, VolumeProvider volumeProvider) {
    volumeProviders[side] = std::move(volumeProvider);
}

void EffectView::Composition::Update() {
    for (DiscSide side : {DiscSide::LEFT, DiscSide::RIGHT}) {
        const auto provider = volumeProviders.find(side);
        // A registered provider can still be an empty function, and calling that would throw. A
        // side skipped here keeps its last volume.
        if (provider == volumeProviders.end() || !provider->second) continue;
        if (auto* source = GetSource(side)) source->setVolume(provider->second());
    }
}

void EffectView::Composition::Play() {
    for (DiscSide side : {DiscSide::LEFT, DiscSide::RIGHT})
        if (auto* source = GetSource(side)) source->Play();
}

void EffectView::Composition::Stop() {
    for (DiscSide side : {DiscSide::LEFT, DiscSide::RIGHT})
        if (auto* source = GetSource(side)) source->Stop();
}

// Each side wraps the value by its own clip: 5 seconds becomes 1 in a 4-second loop but stays 5 in
// an 8-second one.
void EffectView::Composition::SetTimeAll(float value) {
    SetTime(DiscSide::LEFT, value);
    SetTime(DiscSide::RIGHT, value);
}

void EffectView::Composition::SetTime(DiscSide side, float value) {
    auto* source = GetSource(side);
    // An infinite or NaN time leaves the position as it was; fmod could not bring it into range.
    if (!source || !std::isfinite(value)) return;
    const float length = GetLength(side);
    if (length > 0) {
        // fmod keeps the sign of the value, hence the correction below. With a length of 4, 9.5
        // gives 1.5, and -1 stays -1 until adding 4 makes it 3.
        value = std::fmod(value, length);
        if (value < 0) value += length;
        if (value >= length) value = 0;  // a tiny negative remainder rounds up to the length
    }
    source->setTime(value);
}

void EffectView::Composition::SetTimeInStepWith(DiscSide side, const engine::AudioSource& reference, double scale,
                                                 double offset) {
    if (auto* source = GetSource(side)) source->setTimeInStepWith(reference, scale, offset);
}

float EffectView::Composition::GetTime(DiscSide side) const {
    auto* source = GetSource(side);
    return source ? source->time() : 0.0f;
}

// Gives 0 when the source or its clip is absent, which SetTime reads as having no range to wrap
// into.
float EffectView::Composition::GetLength(DiscSide side) const {
    auto* source = GetSource(side);
    return source && source->clip() ? static_cast<float>(source->clip()->length()) : 0.0f;
}

void EffectView::Composition::Describe(nlohmann::json& out) const {
    for (DiscSide side : {DiscSide::LEFT, DiscSide::RIGHT}) {
        nlohmann::json s;
        if (auto* source = GetSource(side)) {
            s["clip"] = source->clip() ? nlohmann::json(source->clip()->name()) : nlohmann::json(nullptr);
            s["time"] = source->time();
            s["volume"] = source->volume();
            s["playing"] = source->isPlaying();
            s["hasVolumeProvider"] = volumeProviders.count(side) > 0;
        }
        // A side without a source is written as null, since nothing was assigned to s.
        out[ToString(side)] = s;
    }
}

// ---- EffectView ----

void EffectView::Awake() {
    // The whole pad is the button.
    auto* button = GetComponent<engine::Button>();
    if (!button) button = &gameObject().AddComponent<engine::Button>();
    // The handler is looked up at click time, so it may be set or replaced after Awake. Nothing
    // here checks the lock; that is left to the handler.
    button->onClick.Add(*this, [this] {
        if (onClickAction) onClickAction(*this);
    });
    // effectComposition() dereferences this pointer without a test, so it may be called only from
    // here on.
    composition_ = std::make_unique<Composition>(effectLeft.getOrNull(), effectRight.getOrNull());
    // Already false: the pad keeps the picture the layout gave it until it is first switched.
    SetIsActive(false);
}

void EffectView::Update() {
    if (composition_) composition_->Update();
}

engine::Image* EffectView::Img() {
    // The image is looked up on first use and then kept; while none is found, each call searches
    // again.
    if (!_img) _img = GetComponent<engine::Image>();
    return _img.getOrNull();
}

void EffectView::Init(const GameSoundsInfo::SoundEffect& effectInfoMain,
                      const GameSoundsInfo::SoundEffect& effectInfoSecondary) {
    // A copy, so the pad does not depend on how long the caller's effect lives.
    info = effectInfoMain;
    if (composition_) {
        composition_->SetClip(DiscSide::LEFT, effectInfoMain.clip.get());
        composition_->SetClip(DiscSide::RIGHT, effectInfoSecondary.clip.get());
    }
    if (labelText) labelText->text = ToString(effectInfoMain.name);
    // Last, as it may throw (a stored entry that is no boolean): the rest of the pad is set.
    // The main genre's lock decides; the secondary effect's lock is not consulted.
    SetLocked(effectInfoMain.LockStatus());
}

void EffectView::SetLocked(bool value) {
    isLocked = value;
    if (lockingLayer) lockingLayer->SetActive(value);
}

void EffectView::SetIsActive(bool value) {
    if (value == isActive) return;
    if (auto* img = Img()) img->sprite = value ? onSprite : offSprite;
    if (auto& sound = value ? soundActivate : soundDeactivate) sound->Execute();
    // Changed last: while the sound is started, IsActive() still reports the previous state.
    isActive = value;
}

void EffectView::Unlock() {
    // Before Init there is no effect to record the unlock for, and only this pad's flag and
    // overlay change.
    if (info) info->SetLockStatus(false);
    SetLocked(false);
}

void EffectView::Describe(nlohmann::json& out) const {
    out["IsActive"] = isActive;
    out["Locked"] = isLocked;
    out["label"] = labelText ? nlohmann::json(labelText->text) : nlohmann::json(nullptr);
    out["effect"] = info ? nlohmann::json(ToString(info->name)) : nlohmann::json(nullptr);
    // The "sources" key appears only once Awake has built the Composition.
    if (composition_) composition_->Describe(out["sources"]);
}
