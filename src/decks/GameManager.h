#pragma once
// The play screen's controller. Before the first frame it initialises both decks (left, then
// right), gives them their fixed roles (the left deck is the main one), answers their sync and
// collection requests and binds the effect pads to the two genres. Every frame it keeps the
// recorder's button in step with the decks, and it maps the crossfader onto the decks' volumes.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Slider;
}  // namespace engine

class DiscPanel;

class GameManager : public engine::Component {
    ENGINE_COMPONENT(GameManager)
public:
    // Editor fields.
    engine::Ref<DiscPanel> discLeft;
    engine::Ref<DiscPanel> discRight;
    engine::Ref<engine::Slider> crossfader;  // its value changes call OnBalanceSlider

    // Set by the start step, for the life of the screen.
    engine::Ref<DiscPanel> discMain;
    engine::Ref<DiscPanel> discSecondary;

    // A deck's sync request: align its loop with the first active pad, else with the other
    // deck while that one plays; in every case take over the other deck's tempo.
    void SyncDisc(DiscPanel& disc);
    // The crossfader, −1 (left only) … 1 (right only); values beyond are clamped, NaN is 0.
    void OnBalanceSlider(float value);

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;
    void Update() override;

private:
    DiscPanel* otherDeck(const DiscPanel& disc) const;
    void gateRecordButton();

    float balance_ = 0;
    bool reportedMissingRecorder_ = false;
};
