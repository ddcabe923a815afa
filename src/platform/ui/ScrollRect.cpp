/*
 * Moves a content element inside a view by dragging, inertia and spring-back, and reports its
 * position as a 0 to 1 fraction per axis. updateBounds measures view and content in the space of
 * the content's parent, and the other calculations rely on those cached boxes, so it has to run
 * before them and after each move. Drag events place the content directly; LateUpdate then handles
 * free motion, samples the drag velocity and raises onValueChanged. The previous frame's boxes and
 * position serve both the velocity and the change test.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiJson.h"
#include "platform/ui/UiLayout.h"

namespace engine {

namespace {

float& at(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float at(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far content pulled `overStretch` past an end is shown to move: less and less.
float rubberDelta(float overStretch, float viewSize) {
    // The result approaches viewSize but never reaches it. For a view of 400 and a pull of 200:
    // 200 × 0.55 / 400 = 0.275, and (1 - 1/1.275) × 400 is about 86.
    if (viewSize <= 0) return 0;
    return (1.0f - 1.0f / (std::fabs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretch < 0 ? -1.0f : 1.0f);
}

UiNode parentNodeOf(const GameObject& object) {
    return object.parent() ? UiLayout::NodeOf(*object.parent()) : UiLayout::ScreenNode();
}

}  // namespace

bool ScrollRect::cursorInContentParent(Vector2 screen, Vector2& out) const {
    RectTransform* c = content.getOrNull();
    if (!c) return false;
    Affine2D inverse;
    // Fails when the parent's transform cannot be inverted, such as one scaled to zero; callers
    // then leave the content where it is.
    if (!parentNodeOf(c->gameObject()).toScreen.Inverse(inverse)) return false;
    out = inverse.Apply(screen);
    return true;
}

bool ScrollRect::updateBounds() {
    RectTransform* c = content.getOrNull();
    if (!c) return false;
    Affine2D toParent;
    if (!parentNodeOf(c->gameObject()).toScreen.Inverse(toParent)) return false;
    auto boundsOf = [&](const UiNode& node) {
        // Going through the screen and back into the parent's space puts both boxes in the units
        // of anchoredPosition, so differences between them can be added to it directly.
        const Quad q = QuadOf(toParent * node.toScreen, node.rect);
        Bounds b;
        b.min = {std::min({q.bottomLeft.x, q.topLeft.x, q.topRight.x, q.bottomRight.x}),
                 std::min({q.bottomLeft.y, q.topLeft.y, q.topRight.y, q.bottomRight.y})};
        b.max = {std::max({q.bottomLeft.x, q.topLeft.x, q.topRight.x, q.bottomRight.x}),
                 std::max({q.bottomLeft.y, q.topLeft.y, q.topRight.y, q.bottomRight.y})};
        return b;
    };
    const RectTransform* view = viewport.getOrNull();
    const GameObject& viewObject = view ? view->gameObject() : gameObject();
    view_ = boundsOf(UiLayout::NodeOf(viewObject));
    content_ = boundsOf(UiLayout::NodeOf(c->gameObject()));
    // Content smaller than the view behaves as if it were as large, around its pivot.
    for (int axis = 0; axis < 2; ++axis) {
        // With a view of 400, content of 100 and a pivot of 0.5, the excess of 300 adds 150 on
        // each side; a pivot of 1 adds it all on the min side.
        const float excess = at(view_.size(), axis) - at(content_.size(), axis);
        if (excess > 0) {
            at(content_.min, axis) -= excess * at(c->pivot, axis);
            at(content_.max, axis) += excess * (1 - at(c->pivot, axis));
        }
    }
    return true;
}

// Gives the correction that brings the content back over the view if it were moved by delta. With
// a view of 0 to 400 and content from -600 to 400, a delta of -50 puts the max edge at 350, so the
// offset is +50. updateBounds has padded small content, so a gap opens at one end at a time.
Vector2 ScrollRect::offsetFor(Vector2 delta) const {
    Vector2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    const Vector2 min = content_.min + delta, max = content_.max + delta;
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        if (at(min, axis) > at(view_.min, axis))
            at(offset, axis) = at(view_.min, axis) - at(min, axis);
        else if (at(max, axis) < at(view_.max, axis))
            at(offset, axis) = at(view_.max, axis) - at(max, axis);
    }
    return offset;
}

void ScrollRect::setContentPosition(Vector2 position) {
    RectTransform* c = content.getOrNull();
    if (!c) return;
    // A locked axis keeps its present value, whatever the caller worked out for it.
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    if (position != c->anchoredPosition) {
        c->anchoredPosition = position;
        updateBounds();
    }
}

Vector2 ScrollRect::computeNormalized() const {
    Vector2 out{0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = at(content_.size(), axis) - at(view_.size(), axis);
        // With nothing hidden the division below would be by about zero, so the answer snaps to 0
        // or 1 by which side the content lies on.
        if (hidden <= 1e-4f)
            at(out, axis) = at(view_.min, axis) > at(content_.min, axis) + 1e-4f ? 1.0f : 0.0f;
        else
            at(out, axis) = (at(view_.min, axis) - at(content_.min, axis)) / hidden;
    }
    return out;
}

Vector2 ScrollRect::normalizedPosition() {
    if (!updateBounds()) return {0, 0};
    return computeNormalized();
}

// The inverse of computeNormalized. With 600 units hidden, a view min of 0 and a value of 0.25,
// the content's min edge belongs at -150, and the content shifts by the distance it is from there.
// The value is not clamped, and the horizontal and vertical switches are not consulted.
void ScrollRect::setAxis(int axis, float value) {
    RectTransform* c = content.getOrNull();
    if (!c || !updateBounds()) return;
    const float hidden = at(content_.size(), axis) - at(view_.size(), axis);
    const float contentMin = at(view_.min, axis) - value * hidden;
    const float target = at(c->anchoredPosition, axis) + contentMin - at(content_.min, axis);
    if (std::fabs(at(c->anchoredPosition, axis) - target) > 0.01f) {
        at(c->anchoredPosition, axis) = target;
        // Remaining inertia would carry the content away from the position just set.
        at(velocity_, axis) = 0;
        updateBounds();
    }
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) { setAxis(0, value); }

// A press stops a running glide at once, before it is known whether a drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& /*event*/) { velocity_ = {0, 0}; }

void ScrollRect::OnBeginDrag(PointerEventData& event) {
    // The first pointer owns the drag; a second finger cannot take it over.
    if (dragging_ || !isActiveAndEnabled() || !content) return;
    if (!cursorInContentParent(event.position, pointerStart_)) return;
    updateBounds();
    contentStart_ = content->anchoredPosition;
    dragging_ = true;
    dragPointer_ = event.pointerId;
}

void ScrollRect::OnDrag(PointerEventData& event) {
    if (!dragging_ || event.pointerId != dragPointer_ || !isActiveAndEnabled() || !content) return;
    Vector2 cursor;
    if (!cursorInContentParent(event.position, cursor)) return;
    updateBounds();
    // Measured from where the drag began, not from the last event, so rounding and the rubber
    // effect do not build up.
    Vector2 position = contentStart_ + (cursor - pointerStart_);
    const Vector2 offset = offsetFor(position - content->anchoredPosition);
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        // The offset has already put the content at its edge; this lets part of the pull back in.
        // A pull 200 past the edge of a 400 view has an offset of -200, and taking away about -86
        // leaves the content 86 past it.
        if (offset.x != 0) position.x -= rubberDelta(offset.x, view_.size().x);
        if (offset.y != 0) position.y -= rubberDelta(offset.y, view_.size().y);
    }
    setContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& event) {
    if (event.pointerId == dragPointer_) {
        dragging_ = false;
        dragPointer_ = -1;
    }
}

// A disabled component may miss the end of its drag, so the drag state is dropped here and a later
// OnBeginDrag is not refused.
void ScrollRect::OnDisable() {
    dragging_ = false;
    dragPointer_ = -1;
    velocity_ = {0, 0};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.getOrNull();
    if (!c || !updateBounds()) return;
    const float dt = Time::unscaledDeltaTime();
    const Vector2 offset = offsetFor({0, 0});
    if (!dragging_ && dt > 0 && (offset != Vector2{0, 0} || velocity_ != Vector2{0, 0})) {
        Vector2 position = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            float& v = at(velocity_, axis);
            if (movementType == MovementType::Elastic && at(offset, axis) != 0) {
                const float p = at(position, axis);
                // The spring starts from the current velocity, so a glide that runs past the edge
                // slows and turns back without a jump.
                at(position, axis) = SmoothDamp(p, p + at(offset, axis), v, elasticity, dt);
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia) {
                // The power of dt makes the slowdown independent of frame rate: with a rate of
                // 0.1, a tenth of the speed is left after one second.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                at(position, axis) += v * dt;
            } else {
                v = 0;
            }
        }
        // content_ still describes the place before this step, so the whole planned move is passed
        // as the delta.
        if (movementType == MovementType::Clamped) position = position + offsetFor(position - c->anchoredPosition);
        setContentPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        const Vector2 fresh = (c->anchoredPosition - prevPosition_) / dt;
        // Blending smooths uneven pointer movement: a frame of 0.02 s takes a fifth of the fresh
        // speed, one of 0.1 s or longer takes all of it. The result is the glide after release.
        velocity_ = Lerp(velocity_, fresh, std::min(1.0f, dt * 10));
    }
    const bool changed = !(view_ == prevView_) || !(content_ == prevContent_) || c->anchoredPosition != prevPosition_;
    // The first pass has no earlier frame to compare with, so it only records one.
    if (hasPrev_ && changed) onValueChanged.Invoke(computeNormalized());
    // Stored last, because the velocity and the change test above both need the previous frame's
    // values.
    prevView_ = view_;
    prevContent_ = content_;
    prevPosition_ = c->anchoredPosition;
    hasPrev_ = true;
}

void ScrollRect::Describe(nlohmann::json& out) const {
    // normalizedPosition refreshes the cached boxes and so is not const.
    auto* self = const_cast<ScrollRect*>(this);  // bounds are a cache
    out["normalizedPosition"] = ToJson(self->normalizedPosition());
    out["horizontal"] = horizontal;
    out["vertical"] = vertical;
}

}  // namespace engine
