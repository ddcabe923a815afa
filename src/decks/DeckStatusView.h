#pragma once
// What a deck shows beside its record: the name of the genre on it, and a ring that lights up
// while a finger holds the record.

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

    void Describe(nlohmann::json& out) const override;

protected:
    void LateUpdate() override;
};
