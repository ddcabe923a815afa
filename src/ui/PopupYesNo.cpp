/*
 * Arms both buttons for a single answer: whichever is clicked first removes both subscriptions and
 * then runs its own action. The action fields are not cleared by a click, so Describe can report
 * an action while nothing is listening.
 */
#include "ui/PopupYesNo.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Button.h"

void PopupYesNo::DefineOptions(std::function<void()> yes, std::function<void()> no) {
    RemoveDefinedListeners();  // a reopened popup must not run its action twice
    actionYes = std::move(yes);
    actionNo = std::move(no);
    if (engine::Button* button = btnYes.getOrNull())
        yesSubscription_ = button->onClick.Add(*this, [this] { YesListener(); });
    if (engine::Button* button = btnNo.getOrNull())
        noSubscription_ = button->onClick.Add(*this, [this] { NoListener(); });
}

void PopupYesNo::YesListener() {
    // Unsubscribe before the action runs, so an action that defines new options keeps them.
    std::function<void()> action = actionYes;
    RemoveDefinedListeners();
    if (action) action();
}

void PopupYesNo::NoListener() {
    // A local copy, because the action may call DefineOptions, which assigns actionNo while the
    // old callable is still running.
    std::function<void()> action = actionNo;
    RemoveDefinedListeners();
    if (action) action();
}

void PopupYesNo::RemoveDefinedListeners() {
    if (engine::Button* button = btnYes.getOrNull(); button && yesSubscription_) button->onClick.Remove(yesSubscription_);
    if (engine::Button* button = btnNo.getOrNull(); button && noSubscription_) button->onClick.Remove(noSubscription_);
    // Reset even when a button is gone, so Describe does not report a subscription that can no
    // longer fire.
    yesSubscription_ = {};
    noSubscription_ = {};
}

void PopupYesNo::Describe(nlohmann::json& out) const {
    PopupView::Describe(out);
    out["listening"] = static_cast<bool>(yesSubscription_) || static_cast<bool>(noSubscription_);
    out["hasActionYes"] = static_cast<bool>(actionYes);
    out["hasActionNo"] = static_cast<bool>(actionNo);
}
