#pragma once
// The base of every popup's animation: a back-key-aware component that shows and hides its
// popup in DURATION seconds. A popup is shown exactly while its scene object is active.

#include "platform/ui/Ease.h"
#include "ui/EscapeBehaviour.h"

class PopupAnimation : public EscapeBehaviour {
public:
    static constexpr float DURATION = 0.167f;
    static constexpr engine::Ease SHOW_EASE = engine::Ease::Linear;
    static constexpr engine::Ease HIDE_EASE = engine::Ease::Linear;

    virtual void Show() = 0;
    virtual void Hide() = 0;
};
