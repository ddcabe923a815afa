#pragma once
// A plain text label.

#include <vector>

#include "platform/ui/TextGraphic.h"

namespace engine {

class Text : public TextGraphic {
    ENGINE_COMPONENT(Text)

protected:
    const std::vector<TextSpan>& spansFor(Color base) override;

private:
    std::vector<TextSpan> spans_{1};  // one span, refreshed only when the text changes
};

}  // namespace engine
