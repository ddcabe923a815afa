#pragma once
// While a recording runs: its elapsed time against the longest recording ("0:12 / 0:30") and a
// bar that fills towards that limit. Hidden otherwise. Reads only the recorder's public state.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

class RecordingUnit;

class RecordingTimeView : public engine::Component {
    ENGINE_COMPONENT(RecordingTimeView)

public:
    // Editor fields.
    engine::Ref<RecordingUnit> recorder;
    engine::Ref<engine::GameObject> panel;  // shown while recording
    engine::Ref<engine::Text> label;
    engine::Ref<engine::Image> bar;  // filled horizontally, 0..1 over the limit

    // "0:07 / 0:30": whole seconds elapsed (never past the limit) against the limit.
    static std::string Format(double elapsedSeconds, double limitSeconds);

    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;

private:
    int shownSecond_ = -1;
};
