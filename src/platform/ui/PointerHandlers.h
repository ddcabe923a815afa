#pragma once
// What the event system tells components about pointers (touches or the mouse), and the
// interfaces a component implements to hear it. A pointer's events go to the topmost graphic
// with hit-testing on under it, then up its parents to the first object with a component that
// handles that kind of event:
//
//   press    → OnPointerDown;  the press target is that object (or else the click handler)
//              OnInitializePotentialDrag on the drag handler
//   move     → once past the drag threshold: OnBeginDrag, then OnDrag for every move; a drag
//              taken by another object than the press target ends the press without a click
//   release  → OnPointerUp on the press target; OnPointerClick when the pointer is released
//              over the same click handler it pressed; OnEndDrag while dragging
//   cancel   → like a release, without a click
//
//   class LinkOpener : public engine::Component, public engine::PointerClickHandler {
//       void OnPointerClick(engine::PointerEventData& e) override { ... e.position ... }
//   };

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/ui/UiMath.h"

namespace engine {

struct PointerEventData {
    int pointerId = 0;     // the finger (the mouse is 0)
    Vector2 position;      // screen pixels, origin bottom-left
    Vector2 delta;         // since the previous frame
    Vector2 pressPosition; // where it went down
    Ref<GameObject> pointerEnter;  // the object of the graphic hit by the latest raycast
    Ref<GameObject> pointerPress;  // the press target
    Ref<GameObject> pointerDrag;   // the drag target
    bool dragging = false;
    bool eligibleForClick = false;
    // A drag handler may clear this in OnInitializePotentialDrag to get drags at once (sliders).
    bool useDragThreshold = true;
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& event) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& event) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& event) = 0;
};
class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& event) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& event) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& event) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& event) = 0;
};

}  // namespace engine
