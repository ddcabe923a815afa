#pragma once
// Where interface elements are and what they inherit, computed in one place for drawing, hit
// testing and the geometry queries of RectTransform.
//
// A node is an element's local space: its rectangle, the transform to screen pixels, and what
// the canvas groups and masks above it say. Elements without a RectTransform pass their
// parent's node through; an element outside any canvas is placed in screen pixels.

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/UiMath.h"

namespace engine {

class Canvas;

struct UiNode {
    Affine2D toScreen;      // local space → screen pixels
    Rect rect;              // local rectangle (canvas units)
    float canvasScale = 1;  // canvas units → pixels
    float alpha = 1;        // product of the canvas groups' alphas
    bool interactable = true;
    bool blocksRaycasts = true;
    bool inCanvas = false;
    bool clipped = false;
    ScreenRect clip;  // valid when clipped

    Quad quad() const { return QuadOf(toScreen, rect); }
};

namespace UiLayout {

// The node of screen space itself (pixels), the parent of everything outside a canvas.
UiNode ScreenNode();
// `object`'s node given its parent's.
void Apply(const GameObject& object, const UiNode& parent, UiNode& out);
// `object`'s node, computed from the root down.
UiNode NodeOf(const GameObject& object);

// Visits `object` and its active descendants in hierarchy (draw) order: fn(GameObject&, node).
template <class Fn>
void Walk(GameObject& object, const UiNode& parent, Fn& fn) {
    if (!object.activeInHierarchy()) return;
    UiNode node;
    Apply(object, parent, node);
    fn(object, node);
    // Index loop: the walk never changes the tree, but stay safe against a visitor that does.
    for (size_t i = 0; i < object.children().size(); ++i) Walk(*object.children()[i], node, fn);
}

// The enabled root canvases of the loaded scenes in draw order: by sorting order, then scene
// order, then hierarchy order. `out` is cleared first (reuse it: no allocation once warm).
void CollectCanvases(std::vector<Canvas*>& out);

// Visits every element of every canvas in draw order.
template <class Fn>
void WalkAll(std::vector<Canvas*>& scratch, Fn& fn);

}  // namespace UiLayout

}  // namespace engine

#include "platform/ui/Canvas.h"

namespace engine::UiLayout {

template <class Fn>
void WalkAll(std::vector<Canvas*>& scratch, Fn& fn) {
    CollectCanvases(scratch);
    for (Canvas* canvas : scratch) {
        GameObject& root = canvas->gameObject();
        const UiNode parent = root.parent() ? NodeOf(*root.parent()) : ScreenNode();
        Walk(root, parent, fn);
    }
}

}  // namespace engine::UiLayout
