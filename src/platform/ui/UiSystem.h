#pragma once
// The interface of one engine: its event system, its tweens and the drawing of its canvases.
// Make one after the Engine and let it go before the Engine; it hooks itself into the frame:
//
//   input phase   pointer events (EventSystem), before any Update
//   tween phase   tweens (TweenManager), after Updates and coroutines
//   render phase  every canvas of the loaded scenes, when a renderer is attached
//
//   engine::Engine engine(config);
//   engine::UiSystem ui(engine);
//   auto renderer = engine::Renderer::CreateHeadless(1920, 1080, {.assetRoots = {assets}});
//   ui.AttachRenderer(renderer.get());
//   engine.RunFrames(10);
//   renderer->SaveScreenshot("frame.png");

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Event.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/TweenManager.h"

namespace engine {

class Canvas;
class FontLibrary;
class Renderer;
class TextLayouter;

class UiSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The interface of the current engine, or nullptr.
    static UiSystem* Find();
    // The same; throws std::logic_error when there is none.
    static UiSystem& Current();

    Engine& engine() { return engine_; }
    EventSystem& events() { return events_; }
    TweenManager& tweens() { return tweens_; }

    // Not owned; nullptr detaches. In the render phase the system begins the renderer's frame
    // (cleared to clearColor), draws the canvases, then `overlay`, and ends the frame.
    void AttachRenderer(Renderer* renderer);
    Renderer* renderer() const { return renderer_; }
    Color clearColor = Color::Black();
    // Drawn after the canvases, before the frame ends (toasts, debug overlays).
    Event<Renderer&> overlay;
    // Saved from the next rendered frame, before it is presented; done in that frame.
    void RequestScreenshot(std::string path);

    // Draws every canvas now, without beginning or ending a frame.
    void DrawCanvases(Renderer& renderer);
    // Sets text out as drawing does: the attached renderer's layouter, or one of its own.
    TextLayouter& textLayouter();

private:
    void render();

    Engine& engine_;
    EventSystem events_;
    TweenManager tweens_;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<FontLibrary> fonts_;        // for layout without a renderer
    std::unique_ptr<TextLayouter> layouter_;
    std::vector<Canvas*> canvases_;  // scratch, reused every frame
    std::vector<std::string> screenshots_;
    std::vector<int> hooks_;
};

}  // namespace engine
