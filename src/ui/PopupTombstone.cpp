/*
 * Plays a panel's show from OnEnable and its hide from Hide, each as one position tween plus a
 * fade per recorded graphic. Show activates the object; OnEnable then records the resting position
 * and alphas, and both Hide's completion and OnDisable put them back. That has to happen before
 * the next enabling, which takes whatever it finds as the resting state. hiding_ marks a running
 * hide, so that Show and OnDisable can finish it early through its own completion.
 */
#include "ui/PopupTombstone.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Tween.h"
#include "ui/PopupBackground.h"

using engine::Tween;
using engine::Vector2;

namespace {
// The blocker is pivoted at its centre, so it reaches 4500 units each way from there.
constexpr float kFullscreenBlockerSize = 9000.0f;
}

engine::RectTransform* PopupTombstone::rt() {
    if (!_rt) _rt = GetComponent<engine::RectTransform>();
    return _rt.getOrNull();
}

PopupBackground* PopupTombstone::background() const {
    if (PopupBackground* chosen = notParentBackground.getOrNull()) return chosen;
    engine::GameObject* parent = gameObject().parent();
    return parent ? parent->GetComponent<PopupBackground>() : nullptr;
}

void PopupTombstone::OnEnable() {
    EscapeBehaviour::OnEnable();
    engine::RectTransform* rect = rt();
    if (!rect) return;
    // Read before the panel is moved: with a resting y of 40 it is set to -60 and slides back to
    // 40. Read afterwards, -60 would become the origin.
    positionOrigin = rect->anchoredPosition;
    captured_ = true;
    Tween::KillAll(*rect);
    rect->anchoredPosition = {positionOrigin.x, positionOrigin.y - yOffset};
    CreateBlocker();
    engine::Ref<PopupTombstone> self(this);
    Tween::AnchorPos(*rect, positionOrigin, DURATION).SetEase(SHOW_EASE).OnComplete([self] {
        if (PopupTombstone* panel = self.getOrNull()) panel->DestroyBlocker();
    });

    // Emptied first, or a second enabling would list the graphics twice. CreateBlocker has already
    // run, so the walk meets the blocker's Image too; its entry outlives it, one reason the later
    // loops test for an empty Ref.
    _graphicsOrigins.clear();
    recordGraphics(gameObject());
    for (auto& [graphic, alpha] : _graphicsOrigins) {
        Tween::KillAll(*graphic);
        graphic->SetAlpha(0);
        Tween::Fade(*graphic, alpha, DURATION).SetEase(SHOW_EASE);
    }
}

void PopupTombstone::OnDisable() {
    // Deactivated mid-hide (the backdrop above it ended its own hide first, say): the hide
    // completes, so the panel ends inactive itself.
    if (hiding_)
        if (engine::RectTransform* rect = rt()) Tween::KillAll(*rect, true);
    // Deactivated mid-show from outside: rest at the true position and alphas without a blocker.
    if (captured_) {
        if (engine::RectTransform* rect = rt()) {
            Tween::KillAll(*rect);
            rect->anchoredPosition = positionOrigin;
        }
        restoreAlphas();
    }
    DestroyBlocker();
    hiding_ = false;
    EscapeBehaviour::OnDisable();
}

void PopupTombstone::Show() {
    if (PopupBackground* backdrop = background()) backdrop->Show();
    // Reopened mid-hide: finish the hide now (its completion runs), then show again.
    if (hiding_)
        if (engine::RectTransform* rect = rt()) Tween::KillAll(*rect, true);
    gameObject().SetActive(true);
}

void PopupTombstone::Hide() {
    if (!gameObject().activeInHierarchy() || hiding_) return;
    if (PopupBackground* backdrop = background()) backdrop->Hide();
    engine::RectTransform* rect = rt();
    if (!rect) {
        gameObject().SetActive(false);
        return;
    }
    // Stops a show in progress without its completion, so its blocker stays and CreateBlocker
    // keeps that one.
    Tween::KillAll(*rect);
    CreateBlocker();
    hiding_ = true;
    engine::Ref<PopupTombstone> self(this);
    // Measured from the recorded origin, not the current position, so a hide begun mid-show ends
    // at the same place.
    const Vector2 down{positionOrigin.x, positionOrigin.y - yOffset};
    Tween::AnchorPos(*rect, down, DURATION).SetEase(HIDE_EASE).OnComplete([self] {
        PopupTombstone* panel = self.getOrNull();
        if (!panel) return;
        // Cleared before the deactivation below, so OnDisable does not try to finish this hide
        // again.
        panel->hiding_ = false;
        if (engine::RectTransform* r = panel->rt()) r->anchoredPosition = panel->positionOrigin;
        panel->restoreAlphas();
        panel->gameObject().SetActive(false);
        panel->DestroyBlocker();
    });
    for (auto& [graphic, alpha] : _graphicsOrigins) {
        if (!graphic) continue;
        Tween::KillAll(*graphic);
        Tween::Fade(*graphic, 0, DURATION).SetEase(HIDE_EASE);
    }
}

// An inactive child cuts off its whole subtree: graphics there keep their alphas and take no part
// in the fades, even if activated later during this enabling.
void PopupTombstone::recordGraphics(engine::GameObject& object) {
    // By the objects' own flags: while this hook runs, the children may not count as active in
    // the hierarchy yet.
    for (const auto& component : object.components())
        if (auto* graphic = dynamic_cast<engine::Graphic*>(component.get()); graphic && graphic->alive())
            _graphicsOrigins.emplace_back(graphic, graphic->color.a);
    for (const auto& child : object.children())
        if (child->alive() && child->activeSelf()) recordGraphics(*child);
}

// A fade is stopped before its alpha is set, since a running one would overwrite it. The list is
// kept, so a repeated call gives the same result.
void PopupTombstone::restoreAlphas() {
    for (auto& [graphic, alpha] : _graphicsOrigins) {
        if (!graphic) continue;
        Tween::KillAll(*graphic);
        graphic->SetAlpha(alpha);
    }
}

void PopupTombstone::CreateBlocker() {
    if (raycastBlocker) return;
    engine::RectTransform* panel = rt();
    engine::GameObject& object = gameObject().CreateChild("RaycastBlocker");
    auto& rect = object.AddComponent<engine::RectTransform>();
    // With both anchors on one point, sizeDelta is the actual size, not an addition to the
    // parent's.
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.pivot = {0.5f, 0.5f};
    rect.anchoredPosition = {0, 0};
    rect.localScale = {1, 1};
    // The panel's own size, also when it stretches with its parent (its size value is then 0).
    rect.sizeDelta = isBlockFullscreen ? Vector2{kFullscreenBlockerSize, kFullscreenBlockerSize}
                                       : (panel ? panel->rect().size() : Vector2{0, 0});
    auto& image = object.AddComponent<engine::Image>();
    image.color = engine::Color::Clear();
    image.raycastTarget = true;
    raycastBlocker = &rect;
}

void PopupTombstone::DestroyBlocker() {
    engine::RectTransform* blocker = raycastBlocker.getOrNull();
    raycastBlocker = nullptr;
    if (!blocker) return;
    // Inactive at once, so it catches nothing more in this frame; gone at the frame's end.
    blocker->gameObject().SetActive(false);
    engine::Destroy(blocker->gameObject());
}

void PopupTombstone::Describe(nlohmann::json& out) const {
    EscapeBehaviour::Describe(out);
    out["positionOrigin"] = {positionOrigin.x, positionOrigin.y};
    out["hiding"] = hiding_;
    out["blocker"] = static_cast<bool>(raycastBlocker);
    out["isBlockFullscreen"] = isBlockFullscreen;
}
