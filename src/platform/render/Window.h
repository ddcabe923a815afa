#pragma once
// The desktop window: SDL2, resizable, high-DPI aware (everything is in drawable pixels),
// F11 toggles full screen, with a renderer (vsync) and an event pump that feeds engine::Input.
// The frame loop is the caller's: pump, run one frame, draw, present, return.
//
//   auto window = engine::Window::Open({});
//   while (running) {
//       engine::WindowEvents ev = window->PumpEvents(input);
//       if (ev.quitRequested) break;
//       if (ev.resized) canvas.SetScreenSize(ev.width, ev.height);
//       ... one frame, drawing through window->renderer() ...
//   }

#include <memory>
#include <string>

#include "platform/core/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/WindowEventTranslator.h"

#include <SDL_stdinc.h>
#include <SDL_rect.h>

struct SDL_Window;

namespace engine {

struct WindowOptions {
    std::string title = "Quorvix DJ";
    int width = 1280;  // in the desktop's units (points); the drawable may be larger on high DPI
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    // The window's icon: an SVG (rasterised at kIconSize) or PNG file; empty: the system's.
    std::string icon;
    static constexpr int kIconSize = 128;
    RendererOptions renderer;
};

class Window {
public:
    // Initialises SDL's video subsystem as needed. nullptr (and a logged reason) on failure.
    static std::unique_ptr<Window> Open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Renderer& renderer() { return *renderer_; }
    int pixelWidth() const { return renderer_->width(); }
    int pixelHeight() const { return renderer_->height(); }

    // Handles every pending SDL event: pointers and the back key go to `sink`, the rest is
    // summarised in the result. F11 toggles full screen here.
    WindowEvents PumpEvents(WindowEventSink& sink);
    // The same, feeding the engine's input.
    WindowEvents PumpEvents(Input& input) {
        InputFeed feed(input);
        return PumpEvents(feed);
    }

    // Rests until an event arrives or the time is up (the event stays queued for PumpEvents).
    void WaitForEvents(double seconds);

    // Full screen is asked of the window manager. Where none answers (a bare X server) the
    // request is undone after a moment and a borderless window covering the display stands in
    // for it, so the picture always matches the window's real size.
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    SDL_Window* sdlWindow() { return window_; }

private:
    class InputFeed : public WindowEventSink {
    public:
        explicit InputFeed(Input& input) : input_(input) {}
        void OnPointer(const PointerEvent& event) override { input_.Feed(event); }
        void OnBackKey() override { input_.FeedBackKeyReleased(); }
        void OnKey(const std::string& name, bool repeat) override { input_.FeedKeyPressed(name, repeat); }

    private:
        Input& input_;
    };

    Window() = default;
    void updateScale();
    // After a full-screen request: whether the window really got the display's size.
    void checkFullscreenTaken();
    void coverDisplayBorderless();
    void leaveBorderless();

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    WindowEventTranslator translator_;
    bool fullscreen_ = false;
    bool ownsVideo_ = false;
    Uint64 fullscreenAskedAt_ = 0;  // SDL ticks of a request not yet checked; 0 = none
    bool borderless_ = false;       // standing in for full screen
    SDL_Rect windowedRect_{0, 0, 0, 0};
};

}  // namespace engine
