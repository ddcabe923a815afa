#pragma once
// The desktop's system toast: short messages drawn above every canvas at the top centre of the
// screen (clear of every screen's controls), on a panel that grows with the text's lines, one
// after the other, each for `kSeconds` of real time. Each request keeps its own
// copy of its text, so two requests in one frame both show, in order. The overlay is a kept
// root object ("ToastOverlay") created on first use; its child `Toast` is active exactly while a
// message is on screen. Main thread only.

#include <deque>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

class CanvasGroup;
class RectTransform;
class Text;

class ToastOverlay : public Component {
    ENGINE_COMPONENT(ToastOverlay)

public:
    static constexpr double kSeconds = 2.0;      // how long one toast stays (a short toast)
    static constexpr double kFadeSeconds = 0.2;  // fade in and out inside that time
    static constexpr int kSortingOrder = 32000;  // above every scene canvas and the ad overlays
    // The panel, in canvas units: its width, its height for one line, and what it adds per line.
    static constexpr float kWidth = 900;
    static constexpr float kUprightWidth = 1000;  // on a window taller than wide
    static constexpr float kMinHeight = 84;
    static constexpr float kTopMargin = 8;
    static constexpr float kFontSize = 30;
    static constexpr float kUprightFontSize = 34;
    static constexpr float kLineHeight = 1.25f;  // of the font size
    static constexpr float kPadding = 36;       // above and below the text together

    // Queues a toast on the current engine's overlay, creating the overlay when needed.
    static void Show(std::string text);
    // The overlay of the current engine, or nullptr when none was made yet.
    static ToastOverlay* Find();

    // The text on screen now ("" when none) and the ones waiting behind it.
    const std::string& current() const { return current_; }
    const std::deque<std::string>& queued() const { return queue_; }
    bool showing() const { return showing_; }

    void Enqueue(std::string text);
    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;

private:
    static ToastOverlay& create();
    void showNext();
    void refreshView();
    void fitPanel();
    void placeForScreen();

    std::deque<std::string> queue_;
    std::string current_;
    bool showing_ = false;
    bool upright_ = false;
    bool placed_ = false;
    double shownFor_ = 0;
    Ref<GameObject> toast_;
    Ref<RectTransform> rect_;
    Ref<Text> label_;
    Ref<CanvasGroup> group_;
};

}  // namespace engine
