/*
 * Fades the backdrop image in on enabling and out on Hide, which switches the object off when the
 * tween ends. The resting colour is read again at each enabling, so a finished hide, a hide cut
 * short and an interrupted show all have to put it back first.
 */
#include "ui/PopupBackground.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Image.h"
#include "platform/ui/Tween.h"

using engine::Tween;

engine::Image* PopupBackground::img() {
    if (!_img) _img = GetComponent<engine::Image>();
    return _img.getOrNull();
}

void PopupBackground::OnEnable() {
    EscapeBehaviour::OnEnable();
    engine::Image* image = img();
    if (!image) return;
    // Must be read before the alpha is zeroed below: with a resting alpha of 0.6 the tween runs
    // from 0 to 0.6.
    origin = image->color;
    captured_ = true;
    Tween::KillAll(*image);
    engine::Color start = origin;
    start.a = 0;
    image->color = start;
    Tween::ColorTo(*image, origin, DURATION).SetEase(SHOW_EASE);
}

void PopupBackground::OnDisable() {
    // Deactivated from outside mid-hide: the hide completes. Mid-show: rest at the true colour
    // so the next enabling captures it.
    if (hiding_)
        if (engine::Image* image = img()) Tween::KillAll(*image, true);
    if (engine::Image* image = img(); image && captured_) {
        Tween::KillAll(*image);
        image->color = origin;
    }
    hiding_ = false;
    EscapeBehaviour::OnDisable();
}

void PopupBackground::Show() {
    // Reopened mid-hide: finish the hide now (its completion runs), then show again.
    if (hiding_)
        if (engine::Image* image = img()) Tween::KillAll(*image, true);
    gameObject().SetActive(true);
}

void PopupBackground::Hide() {
    // An inactive backdrop has nothing to fade, and a second Hide leaves the running one alone.
    if (!gameObject().activeInHierarchy() || hiding_) return;
    engine::Image* image = img();
    if (!image) {
        gameObject().SetActive(false);
        return;
    }
    Tween::KillAll(*image);
    engine::Color end = origin;
    end.a = 0;
    hiding_ = true;
    engine::Ref<PopupBackground> self(this);
    Tween::ColorTo(*image, end, DURATION).SetEase(HIDE_EASE).OnComplete([self] {
        PopupBackground* background = self.getOrNull();
        if (!background) return;
        // Cleared before SetActive(false), so the OnDisable that follows doesn't try to finish the
        // hide a second time.
        background->hiding_ = false;
        if (engine::Image* i = background->img()) i->color = background->origin;
        background->gameObject().SetActive(false);
    });
}

void PopupBackground::Describe(nlohmann::json& out) const {
    EscapeBehaviour::Describe(out);
    out["origin"] = {origin.r, origin.g, origin.b, origin.a};
    out["hiding"] = hiding_;
}
