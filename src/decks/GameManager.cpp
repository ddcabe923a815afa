#include "decks/GameManager.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "decks/BeatMatch.h"
#include "decks/DiscPanel.h"
#include "ads/AdmobController.h"
#include "ads/RewardedAds.h"
#include "decks/EffectView.h"
#include "decks/GenreCollectionItem.h"
#include "decks/MixerHandler.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Slider.h"
#include "recording/RecordingUnit.h"
#include "ui/PopupAnimation.h"

// --- start and per-frame step ---------------------------------------------------------------

void GameManager::Start() {
    if (discLeft) discLeft->Init(DiscSide::LEFT);
    if (discRight) discRight->Init(DiscSide::RIGHT);
    discMain = discLeft;
    discSecondary = discRight;

    // The roles are assigned before this loop and before InitEffects, which both go through
    // discMain and discSecondary.
    for (const engine::Ref<DiscPanel>& deck : {discMain, discSecondary}) {
        if (!deck) continue;
        deck->syncRequest = [this](DiscPanel& disc) { SyncDisc(disc); };
        deck->openCollectionRequest = [this](DiscPanel& disc) { OpenCollection(disc); };
    }
    InitEffects();
    if (crossfader) {
        crossfader->onValueChanged.Add(*this, [this](float v) { OnBalanceSlider(v); });
        // Takes the slider's starting value without touching the track volumes; those change with
        // the slider's first event.
        balance_ = crossfader->value();
    }
}

void GameManager::Update() { gateRecordButton(); }

void GameManager::gateRecordButton() {
    RecordingUnit* recorder = RecordingUnit::Instance();
    // The flag limits the error to one log entry instead of one per frame.
    if (!recorder) {
        if (!reportedMissingRecorder_) engine::Log::Error("GameManager: the play screen has no recorder");
        reportedMissingRecorder_ = true;
        return;
    }
    if (recorder->IsSaving()) return;  // while saving the button stays hidden
    const bool playing = (discLeft && discLeft->IsPlaying()) || (discRight && discRight->IsPlaying());
    recorder->SetRecButtonInteractable(playing);
    if (!playing && recorder->IsRecording()) recorder->StopRecording();  // the last deck stopped
}

// --- sync and crossfader ---------------------------------------------------------------------

DiscPanel* GameManager::otherDeck(const DiscPanel& disc) const {
    // Compared by address: a deck that is not the main one gets the main one as its partner. The
    // result is null when the partner is absent.
    return &disc == discMain.getOrNull() ? discSecondary.getOrNull() : discMain.getOrNull();
}

// Pads are tried in list order, so the lowest active one is the time reference. With a null except
// no pad is left out.
EffectView* GameManager::firstActivePad(const EffectView* except) const {
    for (const engine::Ref<EffectView>& pad : effectList)
        if (pad && pad.getOrNull() != except && pad->IsActive()) return pad.getOrNull();
    return nullptr;
}

BeatClock GameManager::padClock(DiscSide side) const {
    // A pad's side plays the effect of that deck's genre, at the genre's tempo.
    const engine::Ref<DiscPanel>& deck = side == DiscSide::LEFT ? discLeft : discRight;
    const GameSoundsInfo::Genre* genre = deck ? deck->Genre() : nullptr;
    return {genre && genre->bpm > 0 ? genre->bpm : 0.0, 0.0, false};
}

void GameManager::SyncDisc(DiscPanel& disc) {
    DiscPanel* other = otherDeck(disc);
    // The deck takes the other's beat rate and beat: across tempos by their ratio, within one
    // genre the very tempo and time; a track moves only to the nearest place on that beat. A
    // track without a steady beat has none to give or take: only the tempo is copied.
    const BeatClock mine = disc.Clock();
    const bool beatless = (mine.track && !mine.known()) || (other && other->Clock().track && !other->Clock().known());
    const BeatLink fromOther = other ? LinkBeats(other->Clock(), mine) : BeatLink{};
    bool jumped = false;
    if (beatless) {
        // no time to take
    } else if (EffectView* pad = firstActivePad()) {
        // The pad's side of this deck plays this deck's genre (at the deck's beat rate).
        if (const engine::AudioSource* source = pad->effectComposition().Source(disc.id())) {
            const BeatLink link = LinkBeats(padClock(disc.id()), mine);
            disc.SyncToTime(*source, link);
            jumped = true;
        }
    } else if (other && other->IsPlaying() && other->track) {
        disc.SyncToTime(*other->track, fromOther);
        jumped = true;
    }
    // The tempo is taken over in every case, also when the time was left alone. With a jump
    // it steps at once (the jump hides it), so the deck and its side of the pads keep the
    // place the sync gave them instead of falling behind by a glide.
    if (disc.mixer && other && other->mixer) {
        disc.mixer->SyncMainSliders(*other->mixer, beatless ? 1.0 : fromOther.scale);
        if (jumped) disc.mixer->SettleTempo();
    }
}

void GameManager::OnBalanceSlider(float value) {
    // Tested before the clamp, because NaN fails both of its comparisons and would pass through.
    if (std::isnan(value)) value = 0;
    value = std::clamp(value, -1.0f, 1.0f);
    balance_ = value;
    // The side the slider leans to stays at 0.5 while the other fades. At 0 both get 0.5; at 0.5
    // the left gets 0.25 and the right 0.5; at -1 the left gets 0.5 and the right 0. The sum never
    // exceeds 1.
    const float a = (1.0f - std::fabs(value)) * 0.5f;
    const float left = value < 0 ? 0.5f : a;
    const float right = value < 0 ? a : 0.5f;
    if (discLeft && discLeft->track) discLeft->track->setVolume(left);
    if (discRight && discRight->track) discRight->track->setVolume(right);
}

// --- effect pads -----------------------------------------------------------------------------

float GameManager::playingVolume(const engine::Ref<DiscPanel>& deck) {
    // A stopped deck yields 0, which mutes the pad's loop on that side without stopping it, so the
    // loop is still in phase when the deck plays again.
    return deck && deck->IsPlaying() && deck->track ? deck->track->volume() : 0.0f;
}

void GameManager::InitEffects() {
    const GameSoundsInfo::Genre* main = discMain ? discMain->Genre() : nullptr;
    const GameSoundsInfo::Genre* secondary = discSecondary ? discSecondary->Genre() : nullptr;
    for (size_t i = 0; i < effectList.size(); ++i) {
        EffectView* pad = effectList[i].getOrNull();
        if (!pad) continue;
        // The catalogue refuses a genre with fewer effects than pads when it loads.
        if (main && secondary && i < main->fxList.size() && i < secondary->fxList.size()) {
            try {
                pad->Init(main->fxList[i], secondary->fxList[i]);
            } catch (const LockFormatError& error) {
                // One bad stored entry costs only its pad, which keeps its default lock.
                reportBadLock(main->fxList[i], error);
                pad->SetLocked(main->fxList[i].lockedByDefault);
            }
        }
        pad->onClickAction = [this](EffectView& clicked) { OnEffectClick(clicked); };
        auto& composition = pad->effectComposition();
        composition.ListenToVolume(DiscSide::LEFT, [this] { return playingVolume(discLeft); });
        composition.ListenToVolume(DiscSide::RIGHT, [this] { return playingVolume(discRight); });
    }
}

bool GameManager::lockOf(const GameSoundsInfo::SoundEffect& effect) {
    try {
        return effect.LockStatus();
    } catch (const LockFormatError& error) {
        reportBadLock(effect, error);
        return effect.lockedByDefault;
    }
}

void GameManager::reportBadLock(const GameSoundsInfo::SoundEffect& effect, const std::exception& error) {
    const std::string key = ToString(effect.name);
    if (!reportedLocks_.insert(key).second) return;
    engine::Log::Error("GameManager: the stored lock of the " + key + " pad is no boolean (" + error.what() +
                       "); the pad keeps its default lock (" + (effect.lockedByDefault ? "locked" : "open") +
                       ") and the entry is left as it is");
}

void GameManager::OnEffectClick(EffectView& effect) {
    if (effect.Locked()) {
        offerUnlock(effect);
        return;
    }
    if (effect.IsActive()) {
        switchOff(effect);
        return;
    }
    auto& composition = effect.effectComposition();
    composition.Play();
    if (EffectView* running = firstActivePad(&effect)) {
        // In phase with the running pad, side by side (the same genres: the same times).
        for (DiscSide side : {DiscSide::LEFT, DiscSide::RIGHT})
            if (const engine::AudioSource* source = running->effectComposition().Source(side))
                composition.SetTimeInStepWith(side, *source, 1.0);
    } else if (discMain && discMain->IsPlaying() && discMain->track && composition.GetLength(DiscSide::LEFT) > 0 &&
               (!discMain->Track() || discMain->Clock().known())) {
        // On the main deck's beat: its own genre on the left, the right deck's genre on the
        // right carried over by the tempos, as a sync carries the right deck; over a track,
        // counted from its first beat.
        for (DiscSide side : {DiscSide::LEFT, DiscSide::RIGHT}) {
            const BeatLink link = LinkBeats(discMain->Clock(), padClock(side));
            composition.SetTimeInStepWith(side, *discMain->track, link.scale, link.offset);
        }
    } else {
        composition.SetTimeAll(0);
    }
    effect.SetIsActive(true);
}

void GameManager::switchOff(EffectView& pad) {
    pad.effectComposition().Stop();
    pad.effectComposition().SetTimeAll(0);
    pad.SetIsActive(false);
}

void GameManager::offerUnlock(EffectView& effect) {
    RewardedAds* rewarded = RewardedAds::Instance();
    if (!rewarded) {
        engine::Log::Error("GameManager: no rewarded videos on the play screen; the pad stays locked");
        return;
    }
    engine::Ref<EffectView> pad(&effect);
    engine::Ref<GameManager> self(this);
    rewarded->ShowPopup(
        AdsCase::UnlockEffect,
        [pad, self] {
            // The game goes on whatever the unlock does.
            struct Resume {
                ~Resume() {
                    if (engine::Engine::HasCurrent()) engine::Engine::Current().clock().setTimeScale(1);
                    engine::AudioListener::setPause(false);
                }
            } resume;
            if (!pad) return;
            pad->Unlock();
            // The kind opened for every genre: every pad of that kind drops its lock at once.
            if (self)
                for (const engine::Ref<EffectView>& other : self->effectList)
                    if (other && other->Info()) other->SetLocked(self->lockOf(*other->Info()));
        },
        {});
}

// --- genre collection ------------------------------------------------------------------------

void GameManager::OpenCollection(DiscPanel& disc) {
    if (collectionOpen_) return;
    collectionOpen_ = true;
    collectionOpenedBy_ = &disc;
    for (const engine::Ref<DiscPanel>& deck : {discMain, discSecondary}) {
        if (!deck) continue;
        deck->isInCollection = true;
        deck->StopRecord();
    }
    for (const engine::Ref<EffectView>& pad : effectList)
        if (pad && pad->IsActive()) switchOff(*pad);
    allCollectionItems.clear();
    GameSoundsInfo* catalogue = GameSoundsInfo::Instance();
    if (catalogue && collectionItemPreset) {
        // The rows' callbacks test this reference: once the deck is gone, no row counts as chosen
        // and choosing one does nothing.
        engine::Ref<DiscPanel> deck(&disc);
        int index = 0;
        // Iterated by reference because the deck keeps the genre's address and the rows compare
        // addresses; a copy would match no deck and leave a dangling pointer behind.
        for (const GameSoundsInfo::Genre& genre : catalogue->allGenres) {
            GenreCollectionItem& row = collectionItemPreset(index++);
            // The very record on the deck, not a genre of the same name.
            row.Init(
                genre, [deck](const GameSoundsInfo::Genre& g) { return deck && deck->Genre() == &g; },
                [deck](const GameSoundsInfo::Genre& g) {
                    if (deck) deck->DefineGenre(&g);
                });
            row.allItems = [this] {
                // The list is built at each call, so rows created early also see those added after
                // them.
                std::vector<GenreCollectionItem*> rows;
                for (const auto& r : allCollectionItems)
                    if (r) rows.push_back(r.getOrNull());
                return rows;
            };
            allCollectionItems.push_back(&row);
            row.gameObject().setName(genre.name);
            row.gameObject().SetActive(true);
        }
    }
    if (collectionPopup) collectionPopup->Show();
    if (AdmobController* ads = AdmobController::Instance()) ads->ShowEvent(AdsEvent::SceneAndPopup);
}

void GameManager::CloseCollection() {
    if (!collectionOpen_) return;
    collectionOpen_ = false;
    // The pads active at opening were switched off then, so their clips are exchanged while those
    // loops stand still and rewound.
    InitEffects();
    for (const engine::Ref<DiscPanel>& deck : {discMain, discSecondary})
        if (deck) deck->isInCollection = false;
    for (const engine::Ref<DiscPanel>& deck : {discMain, discSecondary})
        if (deck) deck->StopRecord();
    // At once: a collection opened again in this frame must not find the old rows by name.
    for (const auto& row : allCollectionItems)
        if (row) engine::DestroyImmediate(row->gameObject());
    allCollectionItems.clear();
    if (collectionPopup) collectionPopup->Hide();
}

void GameManager::Describe(nlohmann::json& out) const {
    auto sideOf = [](const engine::Ref<DiscPanel>& deck) -> nlohmann::json {
        return deck ? nlohmann::json(ToString(deck->id())) : nlohmann::json(nullptr);
    };
    out["discMain"] = sideOf(discMain);
    out["discSecondary"] = sideOf(discSecondary);
    out["crossfader"] = balance_;
    out["collectionOpen"] = collectionOpen_;
    // The opener's reference is not cleared on closing, hence the check that the collection is
    // open.
    out["collectionOpenedBy"] =
        collectionOpen_ && collectionOpenedBy_ ? sideOf(collectionOpenedBy_) : nlohmann::json(nullptr);
    out["collectionRows"] = static_cast<int>(allCollectionItems.size());
}
