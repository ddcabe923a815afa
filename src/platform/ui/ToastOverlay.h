#pragma once
// The desktop's system toast: short messages drawn above every canvas near the bottom of the
// screen, one after the other, each for `kSeconds` of real time. Each request keeps its own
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
class Text;

class ToastOverlay : public Component {
    ENGINE_COMPONENT(ToastOverlay)

public:
    static constexpr double kSeconds = 2.0;      // how long one toast stays (a short toast)
    static constexpr double kFadeSeconds = 0.2;  // fade in and out inside that time
    static constexpr int kSortingOrder = 32000;  // above every scene canvas and the ad overlays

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

    std::deque<std::string> queue_;
    std::string current_;
    bool showing_ = false;
    double shownFor_ = 0;
    Ref<GameObject> toast_;
    Ref<Text> label_;
    Ref<CanvasGroup> group_;
};

}  // namespace engine
