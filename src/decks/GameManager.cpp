#include "decks/GameManager.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "decks/DiscPanel.h"
#include "decks/MixerHandler.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/ui/Slider.h"
#include "recording/RecordingUnit.h"

// --- start and per-frame step ---------------------------------------------------------------

void GameManager::Start() {
    if (discLeft) discLeft->Init(DiscSide::LEFT);
    if (discRight) discRight->Init(DiscSide::RIGHT);
    discMain = discLeft;
    discSecondary = discRight;

    for (const engine::Ref<DiscPanel>& deck : {discMain, discSecondary}) {
        if (!deck) continue;
        deck->syncRequest = [this](DiscPanel& disc) { SyncDisc(disc); };
    }
    if (crossfader) {
        crossfader->onValueChanged.Add(*this, [this](float v) { OnBalanceSlider(v); });
        balance_ = crossfader->value();
    }
}

void GameManager::Update() { gateRecordButton(); }

void GameManager::gateRecordButton() {
    RecordingUnit* recorder = RecordingUnit::Instance();
    if (!recorder || recorder->IsSaving()) return;  // while saving the button stays hidden
    const bool playing = (discLeft && discLeft->IsPlaying()) || (discRight && discRight->IsPlaying());
    recorder->SetRecButtonInteractable(playing);
    if (!playing && recorder->IsRecording()) recorder->StopRecording();  // the last deck stopped
}

// --- sync and crossfader ---------------------------------------------------------------------

DiscPanel* GameManager::otherDeck(const DiscPanel& disc) const {
    return &disc == discMain.getOrNull() ? discSecondary.getOrNull() : discMain.getOrNull();
}

void GameManager::SyncDisc(DiscPanel& disc) {
    DiscPanel* other = otherDeck(disc);
    if (other && other->IsPlaying() && other->track) disc.SyncToTime(other->track->time());
    // The tempo is taken over in every case, also when the time was left alone.
    if (disc.mixer && other && other->mixer) disc.mixer->SyncMainSliders(*other->mixer);
}

void GameManager::OnBalanceSlider(float value) {
    if (std::isnan(value)) value = 0;
    value = std::clamp(value, -1.0f, 1.0f);
    balance_ = value;
    const float a = (1.0f - std::fabs(value)) * 0.5f;
    const float left = value < 0 ? 0.5f : a;
    const float right = value < 0 ? a : 0.5f;
    if (discLeft && discLeft->track) discLeft->track->setVolume(left);
    if (discRight && discRight->track) discRight->track->setVolume(right);
}

void GameManager::Describe(nlohmann::json& out) const {
    auto sideOf = [](const engine::Ref<DiscPanel>& deck) -> nlohmann::json {
        return deck ? nlohmann::json(ToString(deck->id())) : nlohmann::json(nullptr);
    };
    out["discMain"] = sideOf(discMain);
    out["discSecondary"] = sideOf(discSecondary);
    out["crossfader"] = balance_;
}
