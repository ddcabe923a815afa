/*
 * Turns pointer positions and values set from code into one stored number, then writes that number
 * to the anchors of the fill and handle. A press or drag goes through dragTo, which converts the
 * screen point to a fraction of the track, and on through SetNormalizedValue to set. Range and
 * rounding changes go through reclamp instead. OnPointerDown must run before the drags it starts,
 * because it leaves the grab offset that dragTo subtracts.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {

float& at(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float at(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

// Sorts the ends first because std::clamp needs lo <= hi, so a range given as 10 to 0 works too.
float Slider::clampValue(float v) const {
    const float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

void Slider::set(float v, bool notify) {
    const float next = clampValue(v);
    // Compared after clamping and rounding: with whole numbers on and a value of 2, setting 2.4
    // neither redraws nor notifies.
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    // Equal ends would divide by zero below.
    if (min_ == max_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(min_ + (max_ - min_) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::SetRange(float min, float max) {
    min_ = min;
    max_ = max;
    reclamp();
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    reclamp();
}

void Slider::reclamp() {
    const float next = clampValue(value_);
    const bool changed = next != value_;
    value_ = next;
    // Redrawn even when the value stands, since its fraction depends on the range: 5 sits at 0.5
    // in 0 to 10 but at 0.25 in 0 to 20.
    UpdateVisuals();
    if (changed) onValueChanged.Invoke(value_);
}

void Slider::SetDirection(Direction direction) {
    direction_ = direction;
    UpdateVisuals();
}

int Slider::axis() const {
    return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const {
    return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
}

void Slider::SetFillOrigin(float value) {
    hasFillOrigin_ = true;
    fillOrigin_ = value;
    UpdateVisuals();
}

void Slider::ClearFillOrigin() {
    hasFillOrigin_ = false;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const int ax = axis();
    if (RectTransform* fill = fillRect.getOrNull()) {
        Image* image = fill->GetComponent<Image>();
        Vector2 aMin{0, 0}, aMax{1, 1};
        if (image && image->fillMethod != FillMethod::None) {
            image->fillAmount = n;  // a filled image shows the value by itself
        } else if (hasFillOrigin_) {
            // With a range of -10 to 10, origin 0 and value 5, o is 0.5 and n is 0.75, so the fill
            // spans 0.5 to 0.75, or 0.25 to 0.5 when reversed.
            const float o = max_ == min_ ? 0 : std::clamp((fillOrigin_ - min_) / (max_ - min_), 0.0f, 1.0f);
            const float from = reversed() ? 1 - o : o;
            const float to = reversed() ? 1 - n : n;
            at(aMin, ax) = std::min(from, to);
            at(aMax, ax) = std::max(from, to);
        } else if (reversed()) {
            at(aMin, ax) = 1 - n;
        } else {
            at(aMax, ax) = n;
        }
        fill->anchorMin = aMin;
        fill->anchorMax = aMax;
    }
    if (RectTransform* handle = handleRect.getOrNull()) {
        Vector2 aMin{0, 0}, aMax{1, 1};
        // Both anchors meet at one point along the axis, while across it they keep the full 0 to
        // 1.
        at(aMin, ax) = at(aMax, ax) = reversed() ? 1 - n : n;
        handle->anchorMin = aMin;
        handle->anchorMax = aMax;
    }
}

RectTransform* Slider::track() const {
    for (const Ref<RectTransform>* r : {&handleRect, &fillRect})
        if (RectTransform* rt = r->getOrNull())
            if (GameObject* parent = rt->gameObject().parent())
                if (auto* p = parent->GetComponent<RectTransform>()) return p;
    return GetComponent<RectTransform>();
}

bool Slider::mayDrag() const { return IsInteractable(); }

void Slider::dragTo(Vector2 screenPosition) {
    RectTransform* area = track();
    if (!area) return;
    Vector2 local;
    if (!area->ScreenToLocal(screenPosition, local)) return;
    const Rect r = area->rect();
    const int ax = axis();
    const float length = at(r.size(), ax);
    if (length <= 0) return;
    // On a track from 0 to 200, a pointer at 130 with a grab offset of 10 gives 0.6, or 0.4 once
    // reversed.
    float n = std::clamp((at(local - grabOffset_, ax) - at(r.min(), ax)) / length, 0.0f, 1.0f);
    if (reversed()) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& event) {
    if (!mayDrag()) return;
    Selectable::OnPointerDown(event);
    // Cleared on every accepted press, so an offset from an earlier handle grab cannot shift a
    // press on the track.
    grabOffset_ = {0, 0};
    RectTransform* handle = handleRect.getOrNull();
    RectTransform* area = track();
    if (handle && area && handle->ContainsScreenPoint(event.position)) {
        Vector2 pointer, centre;
        if (area->ScreenToLocal(event.position, pointer) && area->ScreenToLocal(handle->screenCenter(), centre))
            grabOffset_ = pointer - centre;
        return;
    }
    dragTo(event.position);
}

void Slider::OnDrag(PointerEventData& event) {
    // Checked again on each drag event, so a slider disabled in mid-drag stops following the
    // pointer.
    if (!mayDrag()) return;
    dragTo(event.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& event) { event.useDragThreshold = false; }

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::Describe(nlohmann::json& out) const {
    Selectable::Describe(out);
    out["value"] = value_;
    out["min"] = min_;
    out["max"] = max_;
    out["wholeNumbers"] = wholeNumbers_;
    if (hasFillOrigin_) out["fillOrigin"] = fillOrigin_;
}

}  // namespace engine
