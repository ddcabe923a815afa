#include "scenes/Fader.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiFactory.h"
#include "flow/InterScreen.h"
#include "ui/UniqueDontDestroyGameObject.h"

namespace {

// The cover's colour: the night of the screens' backgrounds.
constexpr engine::Color kCoverColor{0.047f, 0.027f, 0.098f, 1.0f};

}  // namespace

void BuildFader(engine::Scene& scene) {
    engine::Canvas& canvas = engine::UiFactory::CreateCanvas(scene, "InterScreen");
    canvas.sortingOrder = 1000;
    engine::GameObject& root = canvas.gameObject();
    auto& fader = root.AddComponent<InterScreen>();
    fader.fadeTime = 0.35f;
    engine::Image& cover = engine::UiFactory::CreatePanel(root, "Blinker", kCoverColor, {0, 0}, {0, 0},
                                                          engine::Anchors::Stretch());
    // Clear and letting touches through until the first fade (its Start sets the same).
    cover.color.a = 0;
    cover.raycastTarget = false;
    fader.blinker = &cover;
    root.AddComponent<UniqueDontDestroyGameObject>();
}
