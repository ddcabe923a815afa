/*
 * Turns a frame's touches into press, drag, release and click calls on interface objects. Process
 * first cancels pointers whose touch has vanished, then sends each remaining touch to press, move
 * or release according to its phase. These find their targets by raycasting and climbing to the
 * nearest ancestor with a suitable handler, and keep the targets in the pointer's entry in
 * pointers_. Handlers may change that list while they run, so events are passed as copies and
 * stored entries are looked up again by id.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiLayout.h"

namespace engine {

namespace {

// Calls fn(handler) on every live component of `target` that implements H.
template <class H, class Fn>
void execute(const Ref<GameObject>& target, Fn&& fn) {
    // A handler may add or remove components or destroy the object. The loop therefore goes by
    // index with a fresh size each time, and its own guard reference is tested before each step,
    // even if the handler overwrites the event field that `target` refers to.
    GameObject* object = target.getOrNull();
    if (!object) return;
    const Ref<GameObject> guard(object);
    for (size_t i = 0; guard && i < object->components().size(); ++i) {
        Component* c = object->components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(c)) fn(*h);
    }
}

bool samePosition(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

}  // namespace

int EventSystem::ScaledDragThreshold(float baseThreshold, float dpi, float referenceDpi) {
    // With an unknown density the base is used unscaled. Otherwise halves round away from zero: 5
    // at 240 dpi against 160 is 7.5, giving 8.
    if (referenceDpi <= 0 || dpi <= 0) return static_cast<int>(std::lround(baseThreshold));
    return static_cast<int>(std::lround(baseThreshold * dpi / referenceDpi));
}

// The returned pointer goes stale as soon as pointers_ grows or loses an entry, so look it up
// again after running handlers.
PointerEventData* EventSystem::find(int pointerId) {
    for (auto& p : pointers_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

const PointerEventData* EventSystem::pointer(int pointerId) const {
    for (auto& p : pointers_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

RaycastResult EventSystem::Raycast(Vector2 screenPoint) {
    RaycastResult hit;
    // Every hit overrides the previous one: the last in draw order is the topmost.
    auto visit = [&](GameObject& object, const UiNode& node) {
        if (!node.blocksRaycasts) return;
        if (node.clipped && !node.clip.Contains(screenPoint)) return;
        for (const auto& c : object.components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
            if (g->HitTest(screenPoint, node)) hit = RaycastResult{g, &object};
        }
    };
    UiLayout::WalkAll(canvases_, visit);
    return hit;
}

void EventSystem::Process(const std::vector<Touch>& touches) {
    // Pointers whose finger is gone without an end phase (should not happen) are cancelled.
    for (size_t i = 0; i < pointers_.size();) {
        // The entry is copied and erased before release runs handlers. The index stays put because
        // the next entry slides into this place.
        const int id = pointers_[i].pointerId;
        const bool present = std::any_of(touches.begin(), touches.end(),
                                         [id](const Touch& t) { return t.fingerId == id; });
        if (present) {
            ++i;
            continue;
        }
        PointerEventData data = pointers_[i];
        pointers_.erase(pointers_.begin() + static_cast<std::ptrdiff_t>(i));
        release(data, true);
    }

    for (const Touch& touch : touches) {
        if (touch.phase == TouchPhase::Began) {
            if (find(touch.fingerId)) continue;  // already known
            pointers_.push_back(PointerEventData{});
            PointerEventData& data = pointers_.back();
            data.pointerId = touch.fingerId;
            press(data, touch);
            continue;
        }
        PointerEventData* data = find(touch.fingerId);
        if (!data) continue;  // went down before the interface was listening
        if (touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary) {
            move(*data, touch);
        } else {
            // A last movement that arrived with the release still counts.
            if (!samePosition(touch.position, data->position)) move(*data, touch);
            data = find(touch.fingerId);
            if (!data) continue;  // a handler cancelled every pointer
            // The pointer leaves the list before its final events, so handlers that query it find
            // it already gone. Erasing goes by id because the handlers run by move may have
            // shifted the entries.
            PointerEventData ended = *data;
            std::erase_if(pointers_, [&](const PointerEventData& p) { return p.pointerId == touch.fingerId; });
            ended.position = touch.position;
            release(ended, touch.phase == TouchPhase::Canceled);
        }
    }
}

void EventSystem::press(PointerEventData& data, const Touch& touch) {
    data.position = data.pressPosition = touch.position;
    data.delta = {0, 0};
    data.eligibleForClick = true;
    data.dragging = false;
    data.useDragThreshold = true;

    const RaycastResult hit = Raycast(touch.position);
    data.pointerEnter = hit.object;
    const int id = data.pointerId;

    GameObject* pressed = HandlerFor<PointerDownHandler>(hit.object);
    GameObject* clickHandler = HandlerFor<PointerClickHandler>(hit.object);
    // An object that handles clicks but not presses still becomes the press target, so release can
    // match it. The climb for the drag target is separate: a button inside a scroll view can have
    // the button as press target and the view as drag target.
    data.pointerPress = pressed ? pressed : clickHandler;
    data.pointerDrag = HandlerFor<DragHandler>(hit.object);

    // Handlers may add pointers (and so move this one): work on a copy, store it back.
    PointerEventData event = data;
    if (pressed) execute<PointerDownHandler>(Ref<GameObject>(pressed), [&](auto& h) { h.OnPointerDown(event); });
    if (event.pointerDrag)
        execute<InitializePotentialDragHandler>(event.pointerDrag,
                                                [&](auto& h) { h.OnInitializePotentialDrag(event); });
    // If a handler has cancelled the pointers, the entry is gone and the copy is dropped instead
    // of bringing it back.
    if (PointerEventData* stored = find(id)) *stored = event;
}

void EventSystem::move(PointerEventData& data, const Touch& touch) {
    const bool moved = !samePosition(touch.position, data.position);
    data.delta = touch.position - data.position;
    data.position = touch.position;
    if (!moved || !data.pointerDrag) return;

    const int id = data.pointerId;
    PointerEventData event = data;
    if (!event.dragging) {
        const float threshold = static_cast<float>(pixelDragThreshold);
        // The distance is measured from the press point, not the last position, so slow movement
        // adds up. Squares are compared to avoid a root: with a threshold of 5, a move of (3, 4)
        // gives 25 >= 25 and starts the drag. A handler that cleared useDragThreshold gets its
        // drag at the first movement.
        const bool past = LengthSquared(event.position - event.pressPosition) >= threshold * threshold;
        if (event.useDragThreshold && !past) return;
        event.dragging = true;
        execute<BeginDragHandler>(event.pointerDrag, [&](auto& h) { h.OnBeginDrag(event); });
        // The drag took the pointer from a different press target: that press ends, no click.
        if (event.pointerPress && event.pointerPress != event.pointerDrag) {
            execute<PointerUpHandler>(event.pointerPress, [&](auto& h) { h.OnPointerUp(event); });
            event.eligibleForClick = false;
            event.pointerPress = nullptr;
        }
    }
    execute<DragHandler>(event.pointerDrag, [&](auto& h) { h.OnDrag(event); });
    if (PointerEventData* stored = find(id)) *stored = event;
}

void EventSystem::release(PointerEventData& event, bool canceled) {
    const RaycastResult hit = Raycast(event.position);
    event.pointerEnter = hit.object;
    // The raycast is repeated at the release point, and a click needs its click handler to be the
    // object that was pressed. The order is up, click, end of drag; a cancelled pointer gets the
    // same calls except the click.
    const Ref<GameObject> press = event.pointerPress;
    execute<PointerUpHandler>(press, [&](auto& h) { h.OnPointerUp(event); });
    GameObject* clickHandler = HandlerFor<PointerClickHandler>(hit.object);
    if (!canceled && event.eligibleForClick && press && press.getOrNull() == clickHandler)
        execute<PointerClickHandler>(press, [&](auto& h) { h.OnPointerClick(event); });
    if (event.dragging && event.pointerDrag)
        execute<EndDragHandler>(event.pointerDrag, [&](auto& h) { h.OnEndDrag(event); });
    event.dragging = false;
    event.pointerPress = nullptr;
    event.pointerDrag = nullptr;
}

void EventSystem::CancelAll() {
    std::vector<PointerEventData> all;
    // Emptying the list first means handlers see no pointers down, and a press or move still under
    // way finds no entry to write back to.
    all.swap(pointers_);
    for (auto& p : all) release(p, true);
}

}  // namespace engine
