#pragma once
// A label with colour and link tags (see RichTextMarkup.h) that can tell which link lies under
// a screen position, for labels whose links open something when tapped.
//
//   label.text = "Read our <link=https://example.org/privacy><#0099ff>policy</color></link>";
//   std::string id = label.LinkIdAt(click.position);  // "" when no link is there
//
// A colour tag replaces the label's colour (its alpha multiplied by the label's alpha, so the
// whole label fades together); untagged text has the label's colour. Links are underlined, and
// the one held down (`pressedLink`, set by whoever handles the taps) is drawn darker.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/ui/RichTextMarkup.h"
#include "platform/ui/TextGraphic.h"

namespace engine {

class RichText : public TextGraphic {
    ENGINE_COMPONENT(RichText)

public:
    // The parsed markup of the current text.
    const RichTextMarkup& markup();
    const std::string& plainText() { return markup().plainText; }

    // The index of the link (in markup().links) under a screen position, or -1.
    int FindLinkAt(Vector2 screenPosition);
    // Its identifier, or "" when no link is there.
    std::string LinkIdAt(Vector2 screenPosition);
    // Where a link (an index into markup().links) is on screen: one rectangle per run of it.
    std::vector<ScreenRect> LinkRects(int link);

    // The link held down now (an index into markup().links), or -1.
    int pressedLink = -1;

    void Draw(Renderer& renderer, const UiNode& node) override;

    void Describe(nlohmann::json& out) const override;

protected:
    const std::vector<TextSpan>& spansFor(Color base) override;

private:
    void refresh();

    void placeUnderlines(const UiNode& node);

    std::string parsedText_;
    bool parsed_ = false;
    // Where the links' lines go, worked out again only when the text, its box or its size change.
    struct Underline {
        size_t span;
        ScreenRect rect;
    };
    std::vector<Underline> underlines_;
    std::string underlinedText_;
    ScreenRect underlinedBox_{};
    float underlinedSize_ = -1;
    RichTextMarkup markup_;
    std::vector<TextSpan> spans_;
};

}  // namespace engine
