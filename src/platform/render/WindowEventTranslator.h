#pragma once
// Turns SDL events into the engine's pointer events and window notices. The mouse is finger 0
// (down, moves while a button is held, up); touch fingers get ids 1, 2, ... while they are down,
// scaled from SDL's normalised positions to pixels; Escape or Android's back key released is
// the back key; other keys that a component may bind are reported by name (KeyNames.h), "?" by
// the character typed, whichever keys type it; positions are flipped to y up. Kept apart from the window so it can be tested
// with synthetic events and no display.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Input.h"

union SDL_Event;

namespace engine {

class WindowEventSink {
public:
    virtual ~WindowEventSink() = default;
    virtual void OnPointer(const PointerEvent& event) = 0;
    virtual void OnBackKey() = 0;
    virtual void OnKey(const std::string& /*name*/, bool /*repeat*/) {}
};

// What happened to the window since the last pump.
struct WindowEvents {
    bool quitRequested = false;
    bool resized = false;  // width/height hold the new drawable size in pixels
    int width = 0;
    int height = 0;
    bool toggleFullscreen = false;  // F11 pressed
    bool focusChanged = false;      // focused holds the new state (OnApplicationFocus)
    bool focused = true;
    bool pauseChanged = false;  // paused holds the new state: minimised/hidden or back (OnApplicationPause)
    bool paused = false;
    bool texturesLost = false;  // the GPU device was reset: cached textures must be rebuilt
};

class WindowEventTranslator {
public:
    // The window's size in SDL's event units (points) and its drawable size in pixels.
    void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

    // A summary to pass to Translate for each event of one pump: nothing happened yet, the
    // current size, focus and pause state.
    WindowEvents Begin() const;
    void Translate(const SDL_Event& event, WindowEventSink& sink, WindowEvents& out);
    // Ends every pointer that is down (focus lost, window hidden): they get Cancel.
    void CancelAll(WindowEventSink& sink);

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

private:
    Vector2 fromWindow(float x, float y) const;      // window points, y down -> pixels, y up
    Vector2 fromNormalised(float x, float y) const;  // 0..1, y down -> pixels, y up
    int fingerFor(std::int64_t sdlFinger, bool create);
    void releaseFinger(std::int64_t sdlFinger);
    void setFocused(bool focused, WindowEventSink& sink, WindowEvents& out);
    void setPaused(bool paused, WindowEventSink& sink, WindowEvents& out);

    struct Finger {
        std::int64_t sdlId;
        int id;
        Vector2 last;
    };
    int windowWidth_ = 1;
    int windowHeight_ = 1;
    int pixelWidth_ = 1;
    int pixelHeight_ = 1;
    bool focused_ = true;
    bool paused_ = false;
    bool mouseDown_ = false;
    bool questionTyped_ = false;  // a key press gave "?": its text event is the same press
    Vector2 mouseLast_;
    std::vector<Finger> fingers_;
};

}  // namespace engine
