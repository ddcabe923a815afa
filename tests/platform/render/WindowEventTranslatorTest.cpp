// SDL events to the engine's pointer events: the mouse is finger 0, touches are fingers 1+,
// positions are pixels with y up, the back key, window notices.

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/render/WindowEventTranslator.h"

using namespace engine;

namespace {

// Feeds hand-built SDL events to a WindowEventTranslator and checks its two outputs: calls on a
// sink, recorded here in order, and window notices collected in a WindowEvents. The fixture sets
// the sizes first, because positions are scaled by them, and takes the notices from Begin before
// anything is translated. The translator remembers held pointers and finger ids between calls, so
// the order in which a test sends its events is part of what it checks.
struct Recorder : WindowEventSink {
    std::vector<PointerEvent> pointers;
    int backKeys = 0;
    std::vector<std::string> keys;  // name, "+" when repeated
    void OnPointer(const PointerEvent& event) override { pointers.push_back(event); }
    void OnBackKey() override { ++backKeys; }
    void OnKey(const std::string& name, bool repeat) override { keys.push_back(name + (repeat ? "+" : "")); }
};

// Positions are window points with y down, as SDL reports them. The default which stands for a
// real mouse; SDL_TOUCH_MOUSEID marks one that SDL derives from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Touch positions are fractions of the window from 0 to 1, with y down. The default touch id is an
// arbitrary device, as long as it differs from SDL_MOUSE_TOUCHID.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// Only the scancode is filled in and the key symbol stays zero, so the tests using this show that
// the back key and F11 are recognised by scancode.
SDL_Event Key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}
SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}

class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A high-DPI window: 640x360 points, 1280x720 pixels.
        translator.SetSizes(640, 360, 1280, 720);
        events = translator.Begin();
    }
    // The same notices are passed each time, so a flag set by one event is still there after later
    // ones.
    void Send(const SDL_Event& e) { translator.Translate(e, sink, events); }
    WindowEventTranslator translator;
    Recorder sink;
    WindowEvents events;
};

TEST_F(TranslatorTest, MouseIsFingerZeroInPixelsWithYUp) {
    Send(MouseMotion(10, 10));  // no button held: not a touch
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 60));
    Send(MouseMotion(110, 70));
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, 110, 70, SDL_BUTTON_RIGHT));  // other buttons are ignored
    Send(MouseButton(SDL_MOUSEBUTTONUP, 120, 80));
    Send(MouseMotion(130, 90));
    ASSERT_EQ(sink.pointers.size(), 3u);
    const PointerEvent::Kind kinds[] = {PointerEvent::Kind::Down, PointerEvent::Kind::Move, PointerEvent::Kind::Up};
    // Points are doubled to pixels and y is flipped against the height of 720: (100, 60) gives x =
    // 200 and y = 720 - 120 = 600. Of the six events sent, the motions before the press and after
    // the release and the right button leave no trace.
    const Vector2 positions[] = {{200, 600}, {220, 580}, {240, 560}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.pointers[i].kind, kinds[i]);
        EXPECT_EQ(sink.pointers[i].fingerId, 0);
        EXPECT_FLOAT_EQ(sink.pointers[i].position.x, positions[i].x);
        EXPECT_FLOAT_EQ(sink.pointers[i].position.y, positions[i].y);
    }
}

TEST_F(TranslatorTest, TouchesAreFingersFromOneAndIdsComeBack) {
    Send(FingerEvent(SDL_FINGERDOWN, 1001, 0.25f, 0.25f));
    Send(FingerEvent(SDL_FINGERDOWN, 2002, 0.5f, 0.5f));
    Send(FingerEvent(SDL_FINGERMOTION, 1001, 0.5f, 0.0f));
    Send(FingerEvent(SDL_FINGERUP, 1001, 0.5f, 0.0f));
    Send(FingerEvent(SDL_FINGERDOWN, 3003, 1.0f, 1.0f));      // takes the freed id 1
    Send(FingerEvent(SDL_FINGERMOTION, 4004, 0.1f, 0.1f));    // unknown finger: ignored
    ASSERT_EQ(sink.pointers.size(), 5u);
    EXPECT_EQ(sink.pointers[0].fingerId, 1);
    EXPECT_FLOAT_EQ(sink.pointers[0].position.x, 320);
    // A quarter down from the top is 720 - 0.25 * 720 = 540.
    EXPECT_FLOAT_EQ(sink.pointers[0].position.y, 540);
    EXPECT_EQ(sink.pointers[1].fingerId, 2);
    EXPECT_EQ(sink.pointers[2].kind, PointerEvent::Kind::Move);
    EXPECT_FLOAT_EQ(sink.pointers[2].position.y, 720);
    EXPECT_EQ(sink.pointers[3].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(sink.pointers[3].fingerId, 1);
    EXPECT_EQ(sink.pointers[4].fingerId, 1);
    // The far edge maps to the full width of 1280, one past the last pixel column, so a position
    // is not always a valid pixel index.
    EXPECT_FLOAT_EQ(sink.pointers[4].position.x, 1280);
    EXPECT_FLOAT_EQ(sink.pointers[4].position.y, 0);
}

TEST_F(TranslatorTest, SyntheticMirrorEventsAreIgnored) {
    // SDL can mirror touches as mouse events and the mouse as touches. If these came through, one
    // tap would arrive twice, as finger 0 and as a touch finger.
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    Send(FingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    EXPECT_TRUE(sink.pointers.empty());
}

TEST_F(TranslatorTest, BackKeyOnReleaseOfEscapeOrAndroidBack) {
    Send(Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(sink.backKeys, 0);
    Send(Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
    Send(Key(SDL_KEYUP, SDL_SCANCODE_AC_BACK));
    Send(Key(SDL_KEYUP, SDL_SCANCODE_A));
    // One from Escape and one from the Android key; the press before them and the letter count for
    // nothing.
    EXPECT_EQ(sink.backKeys, 2);
}

// Except for F11 the scancode is unknown, so the names expected from these events must come from
// the key symbol, which follows the keyboard layout.
SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sym == SDLK_F11 ? SDL_SCANCODE_F11 : SDL_SCANCODE_UNKNOWN;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}
SDL_Event TextInput(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

TEST_F(TranslatorTest, KeysByTheirNamesAndTheQuestionMarkOnceWhicheverKeysTypeIt) {
    struct Case {
        std::vector<SDL_Event> events;
        std::vector<std::string> keys;
    };
    // Shift with slash brings both a key event and a text event for one press, yet only one
    // "question" may come out. Text alone must give it too, while other text such as "a" is left
    // to its key event. The keypad's Enter shares the name of the main one.
    const Case cases[] = {
        {{KeyDown(SDLK_z), KeyDown(SDLK_0), KeyDown(SDLK_F1), KeyDown(SDLK_SEMICOLON)}, {"z", "0", "f1", "semicolon"}},
        {{KeyDown(SDLK_q, 0, 1), KeyDown(SDLK_LEFT, 0, 1)}, {"q+", "left+"}},  // held: repeats
        {{KeyDown(SDLK_KP_ENTER), KeyDown(SDLK_RETURN), KeyDown(SDLK_TAB)}, {"return", "return", "tab"}},
        {{KeyDown(SDLK_SLASH)}, {"slash"}},
        {{KeyDown(SDLK_SLASH, KMOD_LSHIFT), TextInput("?")}, {"question"}},  // one press, one "?"
        {{TextInput("?"), TextInput("a")}, {"question"}},  // a layout where no key gives it
        {{KeyDown(SDLK_F11), KeyDown(SDLK_CAPSLOCK)}, {}},   // full screen is the window's
    };
    for (const Case& c : cases) {
        // Only the record is cleared. The translator carries on through the cases, so nothing left
        // over from one may alter the next.
        sink.keys.clear();
        for (const SDL_Event& e : c.events) Send(e);
        EXPECT_EQ(sink.keys, c.keys);
    }
}

TEST_F(TranslatorTest, WindowNotices) {
    Send(Key(SDL_KEYDOWN, SDL_SCANCODE_F11));
    Send(Key(SDL_KEYDOWN, SDL_SCANCODE_F11, 1));  // auto-repeat doesn't toggle again
    // Still set after the repeat: if each event flipped the flag, two of them would cancel out.
    EXPECT_TRUE(events.toggleFullscreen);
    Send(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_TRUE(events.resized);
    // Checked before the quit event is sent, to show that the earlier events do not ask for it.
    EXPECT_FALSE(events.quitRequested);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Send(quit);
    EXPECT_TRUE(events.quitRequested);
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    Send(reset);
    // After a device reset SDL's textures have to be created again, which this flag passes on.
    EXPECT_TRUE(events.texturesLost);
}

TEST_F(TranslatorTest, LosingFocusCancelsHeldPointersAndReportsChangesOnly) {
    Send(WindowEvent(SDL_WINDOWEVENT_SHOWN));  // already shown and unpaused: no change
    EXPECT_FALSE(events.pauseChanged);
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    Send(FingerEvent(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // Two presses and then one cancel for each, so nothing stays held while the window cannot see
    // the release.
    ASSERT_EQ(sink.pointers.size(), 4u);
    EXPECT_EQ(sink.pointers[2].kind, PointerEvent::Kind::Cancel);
    EXPECT_EQ(sink.pointers[3].kind, PointerEvent::Kind::Cancel);
    EXPECT_TRUE(events.focusChanged);
    EXPECT_FALSE(events.focused);
    // The cancelled pointers are gone: their later up is not reported.
    Send(MouseButton(SDL_MOUSEBUTTONUP, 10, 10));
    Send(FingerEvent(SDL_FINGERUP, 5, 0.5f, 0.5f));
    EXPECT_EQ(sink.pointers.size(), 4u);
    Send(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(events.pauseChanged);
    EXPECT_TRUE(events.paused);
    // A new round keeps the lasting state, paused, but clears the mark that it changed, so one
    // change is not acted on twice.
    WindowEvents next = translator.Begin();
    EXPECT_TRUE(next.paused);
    EXPECT_FALSE(next.pauseChanged);
}

}  // namespace
