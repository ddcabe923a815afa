#pragma once
// The play screen's controller. Before the first frame it initialises both decks (left, then
// right), gives them their fixed roles (the left deck is the main one), answers their sync and
// collection requests and binds the effect pads to the two genres. Every frame it keeps the
// recorder's button in step with the decks, and it maps the crossfader onto the decks' volumes.

#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/DiscSide.h"
#include "catalogue/GameSoundsInfo.h"
#include "decks/BeatMatch.h"

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Slider;
}  // namespace engine

class DiscPanel;
class EffectView;
class GenreCollectionItem;
class PopupAnimation;

class GameManager : public engine::Component {
    ENGINE_COMPONENT(GameManager)
public:
    // Editor fields.
    engine::Ref<DiscPanel> discLeft;
    engine::Ref<DiscPanel> discRight;
    engine::Ref<engine::Slider> crossfader;  // its value changes call OnBalanceSlider
    std::vector<engine::Ref<EffectView>> effectList;  // the effect pads, in pad order
    engine::Ref<PopupAnimation> collectionPopup;
    // The collection row template: makes the row for slot i, active, under the popup's list.
    std::function<GenreCollectionItem&(int)> collectionItemPreset;

    // The rows of the open collection.
    std::vector<engine::Ref<GenreCollectionItem>> allCollectionItems;

    // Set by the start step, for the life of the screen.
    engine::Ref<DiscPanel> discMain;
    engine::Ref<DiscPanel> discSecondary;

    // A deck's sync request: align its loop with the first active pad, else with the other
    // deck while that one plays; in every case take over the other deck's tempo.
    void SyncDisc(DiscPanel& disc);
    // The crossfader, −1 (left only) … 1 (right only); values beyond are clamped, NaN is 0.
    void OnBalanceSlider(float value);

    // Binds every pad to the effects of both decks' genres and to the decks' volumes.
    void InitEffects();
    // A pad's tap: off when on; on in time with the first running pad, else with the main deck.
    void OnEffectClick(EffectView& effect);

    // A deck's collection request: suspends and stops both decks, switches every pad off and
    // lists every genre for that deck. Ignored while the collection is open.
    void OpenCollection(DiscPanel& disc);
    // Rebinds the pads to the decks' (maybe new) genres, gives the decks back stopped and hides
    // the collection. Does nothing unless the collection is open.
    void CloseCollection();
    bool collectionOpen() const { return collectionOpen_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;
    void Update() override;

private:
    DiscPanel* otherDeck(const DiscPanel& disc) const;
    BeatClock padClock(DiscSide side) const;
    EffectView* firstActivePad(const EffectView* except = nullptr) const;
    static float playingVolume(const engine::Ref<DiscPanel>& deck);
    // Stops the pad's loops, rewinds them and shows the pad off.
    static void switchOff(EffectView& pad);
    void offerUnlock(EffectView& effect);
    void gateRecordButton();
    // A pad's lock; where its stored entry is no boolean, the effect's default, said once.
    bool lockOf(const GameSoundsInfo::SoundEffect& effect);
    void reportBadLock(const GameSoundsInfo::SoundEffect& effect, const std::exception& error);

    engine::Ref<DiscPanel> collectionOpenedBy_;
    bool collectionOpen_ = false;
    float balance_ = 0;
    bool reportedMissingRecorder_ = false;
    std::set<std::string> reportedLocks_;  // lock keys whose stored entry was said to be no boolean
};
