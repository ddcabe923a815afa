#pragma once
// Turns this frame's touches into pointer events for the interface (see PointerHandlers.h).
// Every finger is its own pointer with its own press and drag target, so two fingers can move
// two sliders at once. Runs in the engine's input phase, before any Update.

#include <vector>

#include "platform/core/Input.h"
#include "platform/ui/PointerHandlers.h"

namespace engine {

class Canvas;
class Graphic;

struct RaycastResult {
    Graphic* graphic = nullptr;
    GameObject* object = nullptr;
    explicit operator bool() const { return graphic != nullptr; }
};

class EventSystem {
public:
    // Pixels a pointer must move before a drag begins. The UiSystem sets 5 px scaled by the
    // screen's density (5 at 160 dpi); a DragThresholdScaler may set its own.
    int pixelDragThreshold = 5;
    // The threshold for a base value at a reference density: base × dpi ÷ reference, rounded.
    static int ScaledDragThreshold(float baseThreshold, float dpi, float referenceDpi = 160.0f);

    void Process(const std::vector<Touch>& touches);

    // The topmost graphic with hit-testing on at a screen point, over every canvas.
    RaycastResult Raycast(Vector2 screenPoint);
    // The state of a pointer that is down, or nullptr.
    const PointerEventData* pointer(int pointerId) const;
    // Ends every pointer as cancelled (focus lost).
    void CancelAll();

    // The first object from `start` up whose live component implements H (or nullptr).
    template <class H>
    static GameObject* HandlerFor(GameObject* start);

private:
    void press(PointerEventData& data, const Touch& touch);
    void move(PointerEventData& data, const Touch& touch);
    void release(PointerEventData& data, bool canceled);
    PointerEventData* find(int pointerId);

    std::vector<PointerEventData> pointers_;
    std::vector<Canvas*> canvases_;  // scratch for raycasts
};

template <class H>
GameObject* EventSystem::HandlerFor(GameObject* start) {
    for (GameObject* o = start; o; o = o->parent()) {
        if (!o->alive()) return nullptr;
        for (const auto& c : o->components())
            if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
    }
    return nullptr;
}

}  // namespace engine
