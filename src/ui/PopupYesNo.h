#pragma once
// A popup view with a Yes and a No button. DefineOptions sets the two actions and listens to
// the buttons until the next click of either; a second DefineOptions replaces the first one's
// listeners, so one click runs one action once. The listeners do not close the popup: the
// buttons' own wiring does.

#include <functional>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "ui/PopupView.h"

namespace engine {
class Button;
}

class PopupYesNo : public PopupView {
    ENGINE_COMPONENT(PopupYesNo)

public:
    engine::Ref<engine::Button> btnYes;
    engine::Ref<engine::Button> btnNo;
    std::function<void()> actionYes;  // may be empty
    std::function<void()> actionNo;   // may be empty

    void DefineOptions(std::function<void()> actionYes, std::function<void()> actionNo);

    void Describe(nlohmann::json& out) const override;

private:
    void YesListener();
    void NoListener();
    void RemoveDefinedListeners();

    engine::Subscription yesSubscription_;
    engine::Subscription noSubscription_;
};
