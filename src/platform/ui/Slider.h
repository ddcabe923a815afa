#pragma once
// A slider: a value between `minValue` and `maxValue`, shown by a fill rectangle and a handle
// rectangle (children, both optional), changed by pressing on its track and dragging along it.
// `onValueChanged` fires only when the value actually changes, for a drag and for SetValue
// from code alike; SetValueWithoutNotify changes it silently.
//
// The track is the handle's parent rectangle (else the fill's parent, else the slider's own):
// a press there moves the value to the pointer; a press on the handle grabs it where it was
// touched, so it does not jump. Drags follow at once, without a drag threshold.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiMath.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public DragHandler, public InitializePotentialDragHandler {
    ENGINE_COMPONENT(Slider)

public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float value) { set(value, true); }
    void SetValueWithoutNotify(float value) { set(value, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // Changing the range keeps the value inside it (and notifies if that moves it).
    void SetRange(float min, float max);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);
    Direction direction() const { return direction_; }
    void SetDirection(Direction direction);

    // A two-sided slider fills from this value to the current one (a tempo or filter control
    // whose neutral point is in the middle), instead of from the start of the track.
    void SetFillOrigin(float value);
    void ClearFillOrigin();

    // Places the fill and the handle for the current value (after changing them in code).
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnInitializePotentialDrag(PointerEventData& event) override;

    void Describe(nlohmann::json& out) const override;

protected:
    void OnEnable() override;

private:
    void set(float value, bool notify);
    void reclamp();  // after the range or rounding changed
    float clampValue(float value) const;
    int axis() const;
    bool reversed() const;
    RectTransform* track() const;
    bool mayDrag() const;
    void dragTo(Vector2 screenPosition);

    float min_ = 0;
    float max_ = 1;
    float value_ = 0;
    bool wholeNumbers_ = false;
    Direction direction_ = Direction::LeftToRight;
    bool hasFillOrigin_ = false;
    float fillOrigin_ = 0;
    Vector2 grabOffset_{0, 0};  // in the track's space
};

}  // namespace engine
