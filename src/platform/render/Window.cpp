#include "platform/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/render/ImageFacts.h"
#include "platform/render/RenderLog.h"
#include "platform/render/WindowGeometry.h"

namespace engine {

namespace {

void setIcon(SDL_Window* window, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool svg = path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
    // A drawing the rasteriser cannot take would crash it: such an icon is refused.
    const std::string fault = svg ? ImageFacts::OfSvg(bytes).fault : std::string();
    if (!fault.empty()) {
        renderlog::Error("the window icon can't be used: " + path + ": " + fault);
        return;
    }
    SDL_RWops* rw = bytes.empty() ? nullptr : SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* icon = nullptr;
    if (rw) {
        icon = svg ? IMG_LoadSizedSVG_RW(rw, WindowOptions::kIconSize, WindowOptions::kIconSize) : IMG_LoadPNG_RW(rw);
        SDL_RWclose(rw);
    }
    if (!icon) {
        renderlog::Error("the window icon can't be read: " + path + " (" + IMG_GetError() + ")");
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    renderlog::Debug("window icon from " + path);
}

}  // namespace

namespace {

// A software GL driver (llvmpipe) allocates the window's buffers with malloc, anew at every
// resize. glibc's dynamic threshold soon puts such buffers in the main heap, where freed ones
// stay as free memory the heap never gives back: each full-screen toggle added about 3 MB of
// resident memory while the memory in use stayed flat. A fixed threshold keeps every buffer
// of 1 MB or more in a mapping of its own, returned to the system when it is freed.
void keepLargeBuffersApart() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options) {
    keepLargeBuffersApart();
    std::unique_ptr<Window> window(new Window());
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Touches come as fingers and the mouse as finger 0: neither is to be mirrored as the other.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            renderlog::Error(std::string("video can't start: ") + SDL_GetError());
            return nullptr;
        }
        window->ownsVideo_ = true;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options.width, options.height, flags);
    if (!window->window_) {
        renderlog::Error(std::string("window can't open: ") + SDL_GetError());
        return nullptr;
    }
    if (!options.icon.empty()) setIcon(window->window_, options.icon);
    window->fullscreen_ = options.fullscreen;
    window->renderer_ = Renderer::CreateForWindow(window->window_, options.vsync, options.renderer);
    if (!window->renderer_) return nullptr;
    window->updateScale();
    return window;
}

// Reverse order of creation: the renderer depends on the window, and the window on the video
// subsystem. Video is shut down only if Open started it, not when the caller had it running.
Window::~Window() {
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::updateScale() {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    renderer_->Resize(0, 0);  // re-reads the drawable size
    translator_.SetSizes(w, h, renderer_->width(), renderer_->height());
}

namespace {
// How long a window manager may take to give the window the display's size.
constexpr Uint64 kFullscreenAnswerMs = 400;
}  // namespace

void Window::SetFullscreen(bool on) {
    if (on == fullscreen_) return;
    if (!on && borderless_) {
        leaveBorderless();
        fullscreen_ = false;
        updateScale();
        return;
    }
    if (on) {
        // Saved before the switch, while SDL still reports the windowed geometry.
        SDL_GetWindowPosition(window_, &windowedRect_.x, &windowedRect_.y);
        SDL_GetWindowSize(window_, &windowedRect_.w, &windowedRect_.h);
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        renderlog::Error(std::string("full screen: ") + SDL_GetError());
        return;
    }
    fullscreen_ = on;
    // 0 means no request is pending, so a request at tick 0 is stored as 1.
    fullscreenAskedAt_ = on ? std::max<Uint64>(1, SDL_GetTicks64()) : 0;
    updateScale();
}

void Window::checkFullscreenTaken() {
    // A request made at tick 1000 is checked once, by the first pump at 1400 or later.
    if (!fullscreenAskedAt_ || SDL_GetTicks64() - fullscreenAskedAt_ < kFullscreenAnswerMs) return;
    fullscreenAskedAt_ = 0;
    int believedW = 0, believedH = 0, realW = 0, realH = 0;
    SDL_GetWindowSize(window_, &believedW, &believedH);
    if (!QueryRealWindowSize(window_, realW, realH)) return;  // nothing to compare with: trust SDL
    if (realW == believedW && realH == believedH) return;
    renderlog::Debug("full screen was not granted (" + std::to_string(realW) + "x" + std::to_string(realH) +
                     "): a borderless window covers the display instead");
    coverDisplayBorderless();
}

void Window::coverDisplayBorderless() {
    SDL_Rect display{0, 0, 0, 0};
    // A failed display lookup gives a negative index, which falls back to display 0.
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    // fullscreen_ stays true, so the next toggle turns full screen off through leaveBorderless.
    borderless_ = true;
    updateScale();
}

void Window::leaveBorderless() {
    borderless_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    if (windowedRect_.w > 0 && windowedRect_.h > 0) {
        SDL_SetWindowSize(window_, windowedRect_.w, windowedRect_.h);
        SDL_SetWindowPosition(window_, windowedRect_.x, windowedRect_.y);
    }
}

void Window::WaitForEvents(double seconds) {
    const int ms = static_cast<int>(seconds * 1000.0);
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

WindowEvents Window::PumpEvents(WindowEventSink& sink) {
    WindowEvents events = translator_.Begin();
    const int oldWidth = renderer_->width();
    const int oldHeight = renderer_->height();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        const bool toggled = events.toggleFullscreen;
        translator_.Translate(event, sink, events);
        if (events.toggleFullscreen != toggled) SetFullscreen(!fullscreen_);
        // Later events of the same pump must already be scaled with the new size.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateScale();
        // Exposed, shown, restored, resized...: what the window shows may be gone; draw it anew.
        if (event.type == SDL_WINDOWEVENT || event.type == SDL_RENDER_TARGETS_RESET) renderer_->Invalidate();
        if (event.type == SDL_RENDER_DEVICE_RESET) renderer_->DropTextures();
    }
    checkFullscreenTaken();
    events.width = renderer_->width();
    events.height = renderer_->height();
    events.resized = events.width != oldWidth || events.height != oldHeight;
    return events;
}

}  // namespace engine
