#pragma once
// Touch and key input as components read it. Backends (the SDL window, the scenario runner)
// feed raw pointer events; once per frame the engine turns them into touches with phases.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Vector2 {
    float x = 0;
    float y = 0;
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin bottom-left, y up
    Vector2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// What a backend reports between two frames.
struct PointerEvent {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Down;
    int fingerId = 0;  // the mouse is finger 0
    Vector2 position;  // screen pixels, origin bottom-left, y up
};

class Input {
public:
    // Backend side: queue events; they take effect at the next BeginFrame.
    void Feed(const PointerEvent& event);
    void FeedBackKeyReleased() { pendingBackKey_ = true; }
    // A key other than the back key went down, by its name (see KeyNames.h); `repeat` when it
    // is held and the system repeats it.
    void FeedKeyPressed(std::string key, bool repeat = false) { pendingKeys_.push_back({std::move(key), repeat}); }

    // Engine side: called once at the start of every frame.
    void BeginFrame();

    // Component side (valid for the whole frame).
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // The back key and other keys, as the game sees them: nothing while an outside overlay
    // holds the keys (see below).
    bool backKeyReleased() const { return backKey_ && keyOwner_ == 0; }
    // `key` went down in this frame (or, with `orRepeated`, repeats while held).
    bool keyPressed(std::string_view key, bool orRepeated = false) const;

    // Windows that stand for the phone's own (a system dialog, a full-screen ad) take the keys
    // while they are up, as on a phone: the newest one gets every back-key release and key
    // press, and the game sees none. Who gets the keys is settled at the start of each frame,
    // so an overlay that closes on a release does not pass the same release on to the game.
    int OpenOverlay();
    void CloseOverlay(int overlay);
    bool backKeyReleasedFor(int overlay) const { return backKey_ && overlay != 0 && keyOwner_ == overlay; }
    bool overlayOpen() const { return !overlays_.empty(); }

    // Static access for components, to the current engine's input.
    static const std::vector<Touch>& Touches();
    static bool BackKeyReleased();
    static bool KeyPressed(std::string_view key, bool orRepeated = false);

private:
    struct Finger {
        int id;
        Vector2 position;
        Vector2 previous;
        bool began;    // went down since the last frame
        bool moved;
        bool ended;    // released since the last frame
        bool canceled;
    };
    Finger* find(int id);

    std::vector<Finger> fingers_;  // in the order they went down: the touches' stable order
    std::vector<Touch> touches_;
    std::vector<PointerEvent> pending_;
    bool pendingBackKey_ = false;
    bool backKey_ = false;
    struct KeyPress {
        std::string name;
        bool repeat;
    };
    std::vector<KeyPress> pendingKeys_, keys_;
    std::vector<int> overlays_;  // open overlays, oldest first
    int nextOverlay_ = 1;
    int keyOwner_ = 0;  // the overlay that holds this frame's keys; 0: the game
};

}  // namespace engine
