/*
 * Turns the object tree into UiNodes, each built from its parent's node, so placement and
 * inherited state flow from the root down. Apply does one step of that: it copies the parent's
 * node, replaces the geometry if the object has its own, and narrows the clip last, because the
 * mask needs the final transform. NodeOf repeats the step along the chain of parents, while
 * CollectCanvases finds the canvases from which a full walk starts.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"

namespace engine::UiLayout {

UiNode ScreenNode() {
    UiNode node;
    node.rect = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    return node;
}

namespace {

// Puts the local origin at the pivot: a 1920×1080 canvas with a centred pivot gets the rect (-960,
// -540, 1920, 1080), and the translation by (960, 540) before scaling brings its bottom-left
// corner to pixel (0, 0).
void applyCanvas(const Canvas& canvas, const RectTransform* rt, UiNode& out) {
    const float scale = canvas.scaleFactor();
    const Vector2 size = canvas.size();
    const Vector2 pivot = rt ? rt->pivot : Vector2{0.5f, 0.5f};
    out.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    out.toScreen = Affine2D::Scaling({scale, scale}) * Affine2D::Translation(Scale(pivot, size));
    out.canvasScale = scale;
    out.inCanvas = true;
}

void applyRect(const RectTransform& rt, const UiNode& parent, UiNode& out) {
    const Rect& pr = parent.rect;
    const Vector2 anchorSpan = rt.anchorMax - rt.anchorMin;
    const Vector2 size = Scale(pr.size(), anchorSpan) + rt.sizeDelta;
    out.rect = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
    // The pivot's place between the anchors: in a parent spanning x -960 to 960, anchors 0 to 1
    // with pivot 0.5 give 0.
    const Vector2 reference = pr.min() + Scale(pr.size(), rt.anchorMin + Scale(anchorSpan, rt.pivot));
    const Vector2 pivotPos = reference + rt.anchoredPosition;
    // Points are scaled, then rotated, then moved, so both act about the pivot, the local origin.
    Affine2D local = Affine2D::Translation(pivotPos);
    if (rt.localRotation != 0) local = local * Affine2D::Rotation(rt.localRotation);
    if (rt.localScale != Vector2{1, 1}) local = local * Affine2D::Scaling(rt.localScale);
    out.toScreen = parent.toScreen * local;
}

}  // namespace

// `out` must not be the same node as `parent`, which is still read after `out` is written.
void Apply(const GameObject& object, const UiNode& parent, UiNode& out) {
    out = parent;
    const RectTransform* rt = nullptr;
    const Canvas* canvas = nullptr;
    for (const auto& c : object.components()) {
        if (!c->alive()) continue;
        const Component* comp = c.get();
        if (!rt && comp->typeName() == RectTransform::StaticTypeName())
            rt = static_cast<const RectTransform*>(comp);
        else if (!canvas && comp->typeName() == Canvas::StaticTypeName())
            canvas = static_cast<const Canvas*>(comp);
        else if (comp->typeName() == CanvasGroup::StaticTypeName() && comp->isActiveAndEnabled()) {
            const auto* group = static_cast<const CanvasGroup*>(comp);
            out.alpha *= group->alpha;
            out.interactable = out.interactable && group->interactable;
            out.blocksRaycasts = out.blocksRaycasts && group->blocksRaycasts;
        }
    }
    // A canvas inside another is laid out by its RectTransform like any element.
    if (canvas && !parent.inCanvas)
        applyCanvas(*canvas, rt, out);
    else if (rt)
        applyRect(*rt, parent, out);

    if (const auto* mask = object.GetComponent<RectMask2D>(); mask && mask->isActiveAndEnabled()) {
        // A rotated mask clips to its upright bounding box.
        const ScreenRect box = out.quad().Bounds();
        out.clip = parent.clipped ? Intersect(parent.clip, box) : box;
        out.clipped = true;
    }
}

UiNode NodeOf(const GameObject& object) {
    UiNode parent = object.parent() ? NodeOf(*object.parent()) : ScreenNode();
    UiNode node;
    Apply(object, parent, node);
    return node;
}

namespace {

void findRootCanvases(GameObject& object, std::vector<Canvas*>& out) {
    if (!object.activeInHierarchy()) return;
    if (auto* canvas = object.GetComponent<Canvas>()) {
        // A disabled canvas still ends the search, so canvases below it are not collected.
        if (canvas->isActiveAndEnabled()) out.push_back(canvas);
        return;  // canvases inside a canvas are ordinary elements of it
    }
    for (size_t i = 0; i < object.children().size(); ++i) findRootCanvases(*object.children()[i], out);
}

}  // namespace

void CollectCanvases(std::vector<Canvas*>& out) {
    out.clear();
    if (!Engine::HasCurrent()) return;
    for (Scene* scene : Engine::Current().scenes().loadedScenes())
        for (auto& root : scene->roots()) findRootCanvases(*root, out);
    // A stable insertion sort: a handful of canvases, and unlike std::stable_sort it needs no
    // buffer (a frame allocates nothing).
    for (std::size_t i = 1; i < out.size(); ++i) {
        Canvas* canvas = out[i];
        std::size_t j = i;
        // The strict comparison keeps equals in found order.
        for (; j > 0 && out[j - 1]->sortingOrder > canvas->sortingOrder; --j) out[j] = out[j - 1];
        out[j] = canvas;
    }
}

}  // namespace engine::UiLayout
