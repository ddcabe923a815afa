/*
 * Pairs each engine with its interface system in a process-wide list, which the static lookups
 * search for the current engine. The constructor enters the pair and installs the frame hooks; the
 * destructor undoes both. Drawing runs from the render hook through the canvas walk to the Graphic
 * components, then to the overlay and the pending screenshots. Without a renderer nothing is drawn
 * by the hook, and text layout falls back to a layouter built on first use.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/core/Log.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextLayouter.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiLayout.h"

namespace engine {

namespace {

struct Registration {
    Engine* engine;
    UiSystem* ui;
};
std::vector<Registration>& registry() {
    static std::vector<Registration> list;
    return list;
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    // Checked before the list or the hooks are touched: a constructor that throws gets no
    // destructor call, so nothing would undo them.
    for (const Registration& r : registry())
        if (r.engine == &engine) throw std::logic_error("this engine already has an interface system");
    registry().push_back({&engine, this});
    events_.pixelDragThreshold = EventSystem::ScaledDragThreshold(5.0f, engine.screenDpi());
    hooks_.push_back(engine.AddFrameHook(FramePhase::Input, [this] { events_.Process(engine_.input().touches()); }));
    hooks_.push_back(engine.AddFrameHook(FramePhase::Tweens, [this] {
        tweens_.Update(engine_.clock().deltaTime(), engine_.clock().unscaledDeltaTime());
    }));
    hooks_.push_back(engine.AddFrameHook(FramePhase::Render, [this] { render(); }));
}

UiSystem::~UiSystem() {
    // The hooks capture this, so they have to go before the members they use are destroyed.
    for (int id : hooks_) engine_.RemoveFrameHook(id);
    std::erase_if(registry(), [this](const Registration& r) { return r.ui == this; });
}

UiSystem* UiSystem::Find() {
    if (!Engine::HasCurrent()) return nullptr;
    Engine* current = &Engine::Current();
    for (const Registration& r : registry())
        if (r.engine == current) return r.ui;
    return nullptr;
}

UiSystem& UiSystem::Current() {
    UiSystem* ui = Find();
    if (!ui) throw std::logic_error("no interface system runs on the current engine");
    return *ui;
}

void UiSystem::AttachRenderer(Renderer* renderer) { renderer_ = renderer; }

void UiSystem::RequestScreenshot(std::string path) { screenshots_.push_back(std::move(path)); }

TextLayouter& UiSystem::textLayouter() {
    if (renderer_) return renderer_->textLayouter();
    // Built once and then kept, though an attached renderer's layouter takes precedence. The
    // layouter is made from *fonts_, and fonts_ is declared before it, so the fonts are destroyed
    // after it.
    if (!layouter_) {
        fonts_ = std::make_unique<FontLibrary>(FontLibrary::FindSystemFaces());
        layouter_ = std::make_unique<TextLayouter>(*fonts_);
    }
    return *layouter_;
}

void UiSystem::DrawCanvases(Renderer& renderer) {
    // Named because WalkAll takes its visitor by non-const reference, which a temporary lambda
    // can't bind to.
    auto visit = [&renderer](GameObject& object, const UiNode& node) {
        for (size_t i = 0; i < object.components().size(); ++i) {
            auto* g = dynamic_cast<Graphic*>(object.components()[i].get());
            if (!g || !g->isActiveAndEnabled()) continue;
            if (node.clipped) {
                // Masks that don't meet leave an empty clip: spans 0 to 100 and 150 to 200
                // intersect to a width of -50, which Intersect raises to 0. Such graphics, and
                // those wholly outside the clip, are skipped.
                if (node.clip.width <= 0 || node.clip.height <= 0 || !node.quad().Bounds().Overlaps(node.clip))
                    continue;
                // One clip for each graphic is enough, since node.clip already holds the
                // intersection with the masks above.
                renderer.PushClip(node.clip);
                g->Draw(renderer, node);
                renderer.PopClip();
            } else {
                g->Draw(renderer, node);
            }
        }
    };
    UiLayout::WalkAll(canvases_, visit);
}

void UiSystem::render() {
    if (!renderer_) {
        // Requests made while no renderer is attached are dropped here, not kept for one attached
        // later.
        screenshots_.clear();
        return;
    }
    // A headless target follows the engine's screen (tests change it between frames).
    if (renderer_->headless() &&
        (renderer_->width() != engine_.screenWidth() || renderer_->height() != engine_.screenHeight()))
        renderer_->Resize(engine_.screenWidth(), engine_.screenHeight());
    renderer_->BeginFrame(clearColor);
    DrawCanvases(*renderer_);
    overlay.Invoke(*renderer_);
    // Taken after the overlay, so the image includes it. A failed save is logged and not retried,
    // as the list is cleared either way.
    for (const std::string& path : screenshots_)
        if (!renderer_->SaveScreenshot(path)) Log::Error("Screenshot could not be saved: " + path);
    screenshots_.clear();
    renderer_->EndFrame();
}

}  // namespace engine
