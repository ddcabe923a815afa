#pragma once
// The fader between screens: a cover image that fades in for a scene change and fades out
// again whenever a scene has loaded. From the start of the fade-in to the end of the fade-out
// the cover catches every touch, so nothing under it can be pressed mid-change.
//
// The fader outlives scene loads (its scene object is kept across them, one per name), so the
// fade-out after a change runs on the same cover that faded in.

#include <functional>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
class Scene;
}  // namespace engine

class InterScreen : public engine::Component {
    ENGINE_COMPONENT(InterScreen)
public:
    engine::Ref<engine::Image> blinker;  // the cover; only its alpha is animated
    float fadeTime = 0.3f;               // seconds of each fade

    static InterScreen* Instance();

    // Fades the cover in and runs `onFade` (may be empty) once it is opaque. Ignored, with its
    // action, while an earlier fade-in is under way.
    void Fade(std::function<void()> onFade);
    // Fades the cover out and lets touches through again at the end: what every scene load
    // does, and what a scene change that failed does.
    void FadeOut();

    bool fadingScreen() const { return fadingScreen_; }
    // The cover is fully up (or there is none to wait for).
    bool covered() const;
    // The cover catches touches.
    bool blocking() const;

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;

private:
    bool fadingScreen_ = false;
    static engine::Ref<InterScreen> instance_;
};
