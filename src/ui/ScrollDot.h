#pragma once
// One page dot: its fill image shows how close the scroll position is to this dot.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
}

class ScrollDot : public engine::Component {
    ENGINE_COMPONENT(ScrollDot)
public:
    engine::Ref<engine::Image> fillImage;  // a filled image (its fill method set in the layout)

    // `param`: the signed distance from the scroll position to this dot, in dot steps. The fill
    // grows from the side facing the scroll position: from the right end at 0 and above, from
    // the left end below; its amount is 1 − |param|, within 0..1.
    void FillByDistance(float param);

    void Describe(nlohmann::json& out) const override;
};
