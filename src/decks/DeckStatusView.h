#pragma once
// What a deck shows beside its record: the name of the genre on it, the beats per minute it
// plays at (beside the tempo readout), and a ring that lights up while a finger holds the record.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class DiscPanel;

class DeckStatusView : public engine::Component {
    ENGINE_COMPONENT(DeckStatusView)
public:
    // Editor fields.
    engine::Ref<DiscPanel> disc;
    engine::Ref<engine::Text> genreLabel;
    engine::Ref<engine::GameObject> heldRing;
    engine::Ref<engine::Text> bpmLabel;  // optional

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    std::string bpmUnit_ = "%1 BPM";
    double shownBpm_ = -1;
};
