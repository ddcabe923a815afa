#include "platform/ui/ToastOverlay.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {
constexpr const char* kRootName = "ToastOverlay";

// The overlay made last; it dies with its engine.
Ref<ToastOverlay>& liveOverlay() {
    // One reference serves the whole process. Once the overlay it points to is gone, Find returns
    // nullptr and the next Show builds a new one.
    static Ref<ToastOverlay> ref;
    return ref;
}
}  // namespace

ToastOverlay* ToastOverlay::Find() { return liveOverlay().getOrNull(); }

void ToastOverlay::Show(std::string text) {
    ToastOverlay* overlay = Find();
    if (!overlay) overlay = &create();
    overlay->Enqueue(std::move(text));
}

ToastOverlay& ToastOverlay::create() {
    // A system service: it outlives the scenes, like the phone's own toasts.
    GameObject& root = Engine::Current().scenes().dontDestroyOnLoadScene().CreateObject(kRootName);
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().sortingOrder = kSortingOrder;

    // Top centre, hanging from the screen's edge over the level bars, where no control of any
    // screen sits; it grows downwards with its text.
    GameObject& toast = root.CreateChild("Toast");
    auto& rect = toast.AddComponent<RectTransform>();
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.pivot = {0.5f, 1.0f};
    rect.anchoredPosition = {0, -kTopMargin};
    rect.sizeDelta = {kWidth, kMinHeight};
    auto& group = toast.AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;  // a toast never takes a tap
    auto& panel = toast.AddComponent<Image>();
    panel.sprite = "toast_panel";
    panel.raycastTarget = false;

    GameObject& textObject = toast.CreateChild("Text");
    auto& textRect = textObject.AddComponent<RectTransform>();
    textRect.Stretch();
    textRect.sizeDelta = {-48, -12};
    auto& label = textObject.AddComponent<Text>();
    label.fontSize = kFontSize;
    label.color = {0.957f, 0.945f, 1.0f, 1.0f};
    label.raycastTarget = false;
    label.SetAlignment(HorizontalAlign::Center, VerticalAlign::Middle);
    toast.SetActive(false);

    auto& overlay = root.AddComponent<ToastOverlay>();
    overlay.toast_ = &toast;
    overlay.rect_ = &rect;
    overlay.label_ = &label;
    overlay.group_ = &group;
    liveOverlay() = &overlay;
    return overlay;
}

void ToastOverlay::Enqueue(std::string text) {
    queue_.push_back(std::move(text));
    // While a message is showing, the new one just waits; Update reaches it when its turn comes.
    if (!showing_) showNext();
}

// Also ends the display: with an empty queue it clears the text and the age, and refreshView then
// hides the toast.
void ToastOverlay::showNext() {
    showing_ = !queue_.empty();
    current_.clear();
    shownFor_ = 0;
    if (showing_) {
        current_ = std::move(queue_.front());
        queue_.pop_front();
    }
    refreshView();
}

void ToastOverlay::refreshView() {
    if (toast_) toast_->SetActive(showing_);
    if (showing_ && rect_) placeForScreen();
    if (label_ && label_->text != current_) {
        label_->text = current_;
        fitPanel();
    }
    if (group_) {
        const double fadeIn = shownFor_ / kFadeSeconds;
        const double fadeOut = (kSeconds - shownFor_) / kFadeSeconds;
        group_->alpha = static_cast<float>(std::clamp(std::min(fadeIn, fadeOut), 0.0, 1.0));
    }
}

void ToastOverlay::fitPanel() {
    if (!rect_ || !label_) return;
    // As many lines as the text is set in (its breaks and its wrapping), each a line's height.
    int lines = static_cast<int>(std::count(current_.begin(), current_.end(), '\n')) + 1;
    lines = std::max(lines, label_->CurrentPlacement().lines);
    const float height = kPadding + static_cast<float>(lines) * label_->fontSize * kLineHeight;
    rect_->sizeDelta = {upright_ ? kUprightWidth : kWidth, std::max(kMinHeight, height)};
}

void ToastOverlay::placeForScreen() {
    const bool upright = Screen::height() > Screen::width();
    if (upright == upright_ && placed_) return;
    upright_ = upright;
    placed_ = true;
    // Upright, the screen's top is all controls: the toast stands on the bottom edge instead,
    // over the banner's strip, as a phone's own toasts do, and grows upwards.
    const float edge = upright ? 0.0f : 1.0f;
    rect_->SetAnchors({0.5f, edge}, {0.5f, edge});
    rect_->pivot = {0.5f, edge};
    rect_->anchoredPosition = {0, upright ? kTopMargin : -kTopMargin};
    // A phone's pixels are few: 11 px at the least.
    if (label_) label_->fontSize = upright ? kUprightFontSize : kFontSize;
    if (showing_) fitPanel();
}

void ToastOverlay::Update() {
    if (!showing_) return;
    placeForScreen();
    // Real time: a paused game (a video, a popup) does not hold a toast on screen.
    shownFor_ += Engine::Current().clock().unscaledDeltaTime();
    if (shownFor_ >= kSeconds)
        showNext();
    else
        refreshView();
}

void ToastOverlay::Describe(nlohmann::json& out) const {
    out["showing"] = showing_;
    out["text"] = current_;
    out["shownFor"] = shownFor_;
    out["queued"] = nlohmann::json::array();
    for (const auto& text : queue_) out["queued"].push_back(text);
}

}  // namespace engine
