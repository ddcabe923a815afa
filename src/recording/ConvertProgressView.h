#pragma once
// The conversion popup's progress: a bar that fills and a percentage while the MP3 is made.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class ConvertProgressView : public engine::Component {
    ENGINE_COMPONENT(ConvertProgressView)

public:
    engine::Ref<engine::Image> bar;    // a horizontally filled image
    engine::Ref<engine::Text> label;     // the localized "convert_msg" and the percentage
    engine::Ref<engine::Image> spinner;  // turns while the popup is open

protected:
    void OnEnable() override { Update(); }
    void Update() override;
};
