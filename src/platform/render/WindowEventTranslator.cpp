/*
 * Keeps a small amount of input state between SDL events, so that presses, moves and releases
 * reach the sink as matched sequences. SetSizes must hold the current sizes before positions are
 * converted. Begin then makes a summary from the stored state, and Translate takes one event at a
 * time, calling the sink at once for pointers and keys and marking window changes in the summary.
 * Losing focus or being paused goes through CancelAll, which empties the pointer state, so later
 * moves and releases of those pointers are dropped.
 */
#include "platform/render/WindowEventTranslator.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

namespace {

// The name of a key that components may bind, or "" for one they can't.
std::string keyName(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    // SDL keycodes ignore modifiers, so shift+a still gives "a". Keypad digits have keycodes of
    // their own and fall through to "".
    if (sym >= SDLK_a && sym <= SDLK_z) return std::string(1, static_cast<char>('a' + (sym - SDLK_a)));
    if (sym >= SDLK_0 && sym <= SDLK_9) return std::string(1, static_cast<char>('0' + (sym - SDLK_0)));
    // Counts from F1, as SDL numbers these keys in a row: F5 lies 4 after F1, so 1 + 4 gives "f5".
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return "f" + std::to_string(1 + (sym - SDLK_F1));
    switch (sym) {
        case SDLK_QUESTION: return "question";
        // Shift+/ still arrives as SDLK_SLASH, so the modifier decides which name it gets.
        case SDLK_SLASH: return (key.mod & KMOD_SHIFT) ? "question" : "slash";
        case SDLK_MINUS: return "minus";
        case SDLK_EQUALS: return "equals";
        case SDLK_SEMICOLON: return "semicolon";
        case SDLK_COMMA: return "comma";
        case SDLK_PERIOD: return "period";
        case SDLK_SPACE: return "space";
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return "return";
        case SDLK_TAB: return "tab";
        case SDLK_BACKSPACE: return "backspace";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        default: return "";
    }
}

}  // namespace

// Sizes are kept at 1 or more because fromWindow divides by the window size, and a size of 0 would
// break that division.
void WindowEventTranslator::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    windowWidth_ = std::max(1, windowWidth);
    windowHeight_ = std::max(1, windowHeight);
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
}

// Scales by drawable size over window size, then flips y. With a 1280x720 window and a 2560x1440
// drawable, (100, 50) becomes (200, 1440 - 100) = (200, 1340).
Vector2 WindowEventTranslator::fromWindow(float x, float y) const {
    const float sx = float(pixelWidth_) / float(windowWidth_);
    const float sy = float(pixelHeight_) / float(windowHeight_);
    return {x * sx, float(pixelHeight_) - y * sy};
}

// The window size plays no part here: on a 2560x1440 drawable, (0.25, 0.25) becomes (640, 1440 -
// 360) = (640, 1080).
Vector2 WindowEventTranslator::fromNormalised(float x, float y) const {
    return {x * float(pixelWidth_), float(pixelHeight_) - y * float(pixelHeight_)};
}

// Returns 0 for an unknown finger when `create` is false. That can't clash with a touch, since 0
// is the mouse's id and touch ids start at 1. With 1, 2 and 3 down, lifting 2 makes 2 the next id
// given out.
int WindowEventTranslator::fingerFor(std::int64_t sdlFinger, bool create) {
    for (const Finger& f : fingers_) {
        if (f.sdlId == sdlFinger) return f.id;
    }
    if (!create) return 0;
    // The smallest id not in use, so ids stay small and a lifted finger's id comes back.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
    fingers_.push_back({sdlFinger, id, {}});
    return id;
}

void WindowEventTranslator::releaseFinger(std::int64_t sdlFinger) {
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                  [sdlFinger](const Finger& f) { return f.sdlId == sdlFinger; }),
                   fingers_.end());
}

// Each Cancel carries the pointer's last known position, as no event supplies one here. The sink
// must not call back into the translator during this, because the loop is walking fingers_.
void WindowEventTranslator::CancelAll(WindowEventSink& sink) {
    if (mouseDown_) {
        sink.OnPointer({PointerEvent::Kind::Cancel, 0, mouseLast_});
        mouseDown_ = false;
    }
    for (const Finger& f : fingers_) sink.OnPointer({PointerEvent::Kind::Cancel, f.id, f.last});
    fingers_.clear();
}

WindowEvents WindowEventTranslator::Begin() const {
    WindowEvents events;
    events.width = pixelWidth_;
    events.height = pixelHeight_;
    events.focused = focused_;
    events.paused = paused_;
    return events;
}

// Pointers that are down when the window loses focus or goes away would never see their up.
void WindowEventTranslator::setFocused(bool focused, WindowEventSink& sink, WindowEvents& out) {
    // Runs before the check for a change, so a repeated loss still cancels pointers pressed since
    // the first.
    if (!focused) CancelAll(sink);
    if (focused == focused_) return;
    focused_ = focused;
    out.focusChanged = true;
    out.focused = focused;
}

// Pause is one flag, not a count: HIDDEN after MINIMIZED raises no second notice, and a single
// RESTORED or SHOWN ends the pause.
void WindowEventTranslator::setPaused(bool paused, WindowEventSink& sink, WindowEvents& out) {
    if (paused) CancelAll(sink);
    if (paused == paused_) return;
    paused_ = paused;
    out.pauseChanged = true;
    out.paused = paused;
}

void WindowEventTranslator::Translate(const SDL_Event& event, WindowEventSink& sink, WindowEvents& out) {
    switch (event.type) {
        case SDL_QUIT:
            out.quitRequested = true;
            break;

        // The mouse is finger 0. Mouse events SDL makes up from touches are skipped: the touches
        // themselves come as fingers.
        case SDL_MOUSEBUTTONDOWN:
            // A Down is sent only when the mouse isn't already held, so each one starts a new
            // press.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
            mouseDown_ = true;
            mouseLast_ = fromWindow(float(event.button.x), float(event.button.y));
            sink.OnPointer({PointerEvent::Kind::Down, 0, mouseLast_});
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            mouseLast_ = fromWindow(float(event.motion.x), float(event.motion.y));
            sink.OnPointer({PointerEvent::Kind::Move, 0, mouseLast_});
            break;
        case SDL_MOUSEBUTTONUP:
            // After CancelAll the real release still arrives; mouseDown_ is false by then, so no
            // Up follows the Cancel.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            mouseLast_ = fromWindow(float(event.button.x), float(event.button.y));
            sink.OnPointer({PointerEvent::Kind::Up, 0, mouseLast_});
            break;

        // Touch: real fingers, ids from 1. Touches SDL makes up from the mouse are skipped.
        case SDL_FINGERDOWN: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const int id = fingerFor(event.tfinger.fingerId, true);
            const Vector2 p = fromNormalised(event.tfinger.x, event.tfinger.y);
            // Stored so that CancelAll can report where the finger was.
            for (Finger& f : fingers_) {
                if (f.id == id) f.last = p;
            }
            sink.OnPointer({PointerEvent::Kind::Down, id, p});
            break;
        }
        case SDL_FINGERMOTION: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const int id = fingerFor(event.tfinger.fingerId, false);
            // A finger that was cancelled, or whose press was never seen, stays silent until its
            // next down.
            if (id == 0) break;
            const Vector2 p = fromNormalised(event.tfinger.x, event.tfinger.y);
            for (Finger& f : fingers_) {
                if (f.id == id) f.last = p;
            }
            sink.OnPointer({PointerEvent::Kind::Move, id, p});
            break;
        }
        case SDL_FINGERUP: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const int id = fingerFor(event.tfinger.fingerId, false);
            if (id == 0) break;
            sink.OnPointer({PointerEvent::Kind::Up, id, fromNormalised(event.tfinger.x, event.tfinger.y)});
            // Only after the Up is sent, as this frees the id for the next finger.
            releaseFinger(event.tfinger.fingerId);
            break;
        }

        case SDL_KEYUP:
            // Acting on release gives one call per press, however long the key repeats while held.
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE || event.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                sink.OnBackKey();
            }
            break;
        case SDL_KEYDOWN: {
            if (event.key.keysym.scancode == SDL_SCANCODE_F11) {
                // Flips instead of setting, so two presses within one pump cancel out. Key repeats
                // don't count.
                if (event.key.repeat == 0) out.toggleFullscreen = !out.toggleFullscreen;
                break;
            }
            const std::string name = keyName(event.key.keysym);
            // SDL sends the key press before its text, so this tells the text event below that "?"
            // has been reported already.
            if (name == "question") questionTyped_ = true;
            if (!name.empty()) sink.OnKey(name, event.key.repeat != 0);
            break;
        }
        case SDL_TEXTINPUT:
            // "?" on a layout where no key above gives it (shift+ß, ...).
            if (std::string(event.text.text) == "?") {
                // Shift+ß has no name in keyName, so the flag is still false and the text reports
                // it. Shift+/ on a US layout was reported by its key press, so its text only
                // clears the flag.
                if (!questionTyped_) sink.OnKey("question", false);
                questionTyped_ = false;
            }
            break;

        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Only the flag is set: width and height stay as Begin copied them from the
                    // last SetSizes.
                    out.resized = true;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    out.quitRequested = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setFocused(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED, sink, out);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    setPaused(true, sink, out);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    setPaused(false, sink, out);
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            setPaused(true, sink, out);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            setPaused(false, sink, out);
            break;
        case SDL_RENDER_DEVICE_RESET:
            out.texturesLost = true;
            break;
        default:
            break;
    }
}

}  // namespace engine
