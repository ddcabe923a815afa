// Opens the real window (under a virtual X server in the tests), draws a few frames with
// sprites and text, checks a frame landed, and closes on a quit request.

#include <SDL.h>

#include <cstdio>

#include "platform/render/Window.h"
#include "platform/render/WindowGeometry.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "window smoke test failed: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    engine::WindowOptions options;
    options.width = 640;
    options.height = 360;
    options.renderer.assetRoots = {RENDER_FIXTURES};
    auto window = engine::Window::Open(options);
    if (!window) return fail("the window didn't open");
    if (std::string(SDL_GetWindowTitle(window->sdlWindow())) != "Quorvix DJ") return fail("title");

    engine::Input input;
    engine::Renderer& renderer = window->renderer();
    const engine::Sprite* sprite = renderer.sprites().Get("quadrants");
    if (!sprite) return fail("the test sprite is missing");
    engine::TextStyle style;
    style.fontSize = 24;
    bool quit = false;
    for (int frame = 0; frame < 10 && !quit; ++frame) {
        if (frame == 2) {
            SDL_Event e{};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 100;
            e.button.y = 50;
            SDL_PushEvent(&e);
        }
        if (frame == 8) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
        const engine::WindowEvents events = window->PumpEvents(input);
        input.BeginFrame();
        quit = events.quitRequested;
        if (frame == 2) {
            // The mouse press reaches the engine's input as finger 0, in pixels with y up.
            int w = 0, h = 0;
            SDL_GetWindowSize(window->sdlWindow(), &w, &h);
            const float scale = float(renderer.height()) / float(h);
            if (input.touchCount() != 1 || input.touches()[0].fingerId != 0) return fail("mouse press not fed");
            const engine::Vector2 p = input.touches()[0].position;
            if (p.x != 100 * scale || p.y != float(renderer.height()) - 50 * scale) return fail("mouse position");
        }
        if (events.width <= 0 || events.height <= 0) return fail("no drawable size");
        renderer.BeginFrame({0.1f, 0.1f, 0.2f, 1});
        renderer.DrawSprite(sprite, engine::Quad::FromRect({20, 20, 128, 128}, {0.5f, 0.5f}, float(frame) * -10));
        renderer.DrawRect(engine::ScreenRect{200, 20, 200, 20}, {0, 1, 0, 1},
                          {engine::FillMethod::Horizontal, engine::FillOrigin::Left, float(frame) / 10});
        renderer.DrawText({{"Quorvix DJ 你好 Привет", {1, 1, 1, 1}, ""}}, engine::ScreenRect{20, 200, 600, 40}, style);
        if (frame == 5) {
            const engine::PixelBuffer pixels = renderer.ReadPixels();
            const engine::Rgba8 background = pixels.At(600, 340);
            if (pixels.width != renderer.width() || background.b < 40) return fail("frame not read back");
        }
        renderer.EndFrame();
    }
    if (!quit) return fail("the quit request didn't arrive");
    // Full screen on a display without a window manager: nothing grants the request, and the
    // window must still end up covering the display, with the picture at the window's real size.
    window->SetFullscreen(true);
    for (int i = 0; i < 60; ++i) {
        window->PumpEvents(input);
        SDL_Delay(10);
    }
    int w = 0, h = 0;
    SDL_Rect display{};
    // What the X server says, not what SDL believes: SDL takes the size it asked for at once.
    if (!engine::QueryRealWindowSize(window->sdlWindow(), w, h)) SDL_GetWindowSize(window->sdlWindow(), &w, &h);
    SDL_GetDisplayBounds(0, &display);
    if (w != display.w || h != display.h) return fail("full screen does not cover the display");
    if (window->pixelWidth() < display.w || window->pixelHeight() < display.h) return fail("full-screen picture size");
    window->SetFullscreen(false);
    window->PumpEvents(input);
    SDL_GetWindowSize(window->sdlWindow(), &w, &h);
    if (w != options.width || h != options.height) return fail("leaving full screen keeps the display's size");
    window.reset();
    SDL_Quit();
    std::printf("window smoke test passed\n");
    return 0;
}
