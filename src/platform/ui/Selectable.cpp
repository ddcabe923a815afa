/*
 * Tracks which pointers hold the control down and turns that, with the interactable state, into a
 * tint. Pointer events, enabling and each Update all go through refreshTint, which works the
 * colour out afresh, so no previous state has to be kept in step.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace engine {

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // The walk starts at the object itself, so a group beside this component counts too. Disabled
    // groups are passed over.
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        for (const auto& c : o->components())
            if (c->typeName() == CanvasGroup::StaticTypeName() && c->isActiveAndEnabled() &&
                !static_cast<const CanvasGroup*>(c.get())->interactable)
                return false;
    return true;
}

void Selectable::OnPointerDown(PointerEventData& event) {
    if (!IsInteractable()) return;
    if (std::find(pressedBy_.begin(), pressedBy_.end(), event.pointerId) == pressedBy_.end())
        pressedBy_.push_back(event.pointerId);
    refreshTint();
}

void Selectable::OnPointerUp(PointerEventData& event) {
    // Not guarded by IsInteractable, so a pointer lifted after the control was switched off still
    // leaves the list.
    std::erase(pressedBy_, event.pointerId);
    refreshTint();
}

void Selectable::OnEnable() { refreshTint(); }

void Selectable::OnDisable() {
    pressedBy_.clear();
    // Set directly, because refreshTint would see a disabled component and choose the disabled
    // colour.
    if (transition == Transition::ColorTint)
        if (Graphic* g = targetGraphic.getOrNull()) g->setTint(colors.normal);
}

void Selectable::Update() { refreshTint(); }

void Selectable::refreshTint() {
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic.getOrNull();
    if (!g) return;
    const Color tint = !IsInteractable() ? colors.disabled : isPressed() ? colors.pressed : colors.normal;
    g->setTint(tint);
}

void Selectable::Describe(nlohmann::json& out) const { out["interactable"] = interactable; }

}  // namespace engine
