#pragma once
// A scroll view: dragging moves `content` inside `viewport` (the scroll view's own rectangle
// when none is set) once the pointer has moved past the event system's drag threshold, so a
// tap on a button inside still clicks. After the drag the content glides on (inertia) and, when
// it was pulled past an end, springs back (elastic) or is held at the end (clamped).
//
// normalizedPosition is (0, 0) with the content's left and bottom ends in view and (1, 1) with
// its right and top ends in view. onValueChanged fires, once per frame after the Updates, in
// every frame in which the content moved.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UiMath.h"

namespace engine {

class RectTransform;

class ScrollRect : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
    ENGINE_COMPONENT(ScrollRect)

public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    Event<Vector2> onValueChanged;

    Vector2 normalizedPosition();
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float value);

    Vector2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {0, 0}; }
    bool dragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& event) override;
    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;

    void Describe(nlohmann::json& out) const override;

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vector2 min;
        Vector2 max;
        Vector2 size() const { return max - min; }
        bool operator==(const Bounds& o) const { return min == o.min && max == o.max; }
    };
    // Both in the content's parent space, where its anchored position lives.
    bool updateBounds();
    Vector2 offsetFor(Vector2 delta) const;
    bool cursorInContentParent(Vector2 screen, Vector2& out) const;
    void setAxis(int axis, float value);
    void setContentPosition(Vector2 position);
    Vector2 computeNormalized() const;

    Bounds view_;
    Bounds content_;
    Bounds prevView_;
    Bounds prevContent_;
    Vector2 prevPosition_{0, 0};
    bool hasPrev_ = false;
    Vector2 velocity_{0, 0};
    bool dragging_ = false;
    int dragPointer_ = -1;
    Vector2 pointerStart_{0, 0};
    Vector2 contentStart_{0, 0};
};

}  // namespace engine
