#pragma once
// Touch and key input as components read it. Backends (the SDL window, the scenario runner)
// feed raw pointer events; once per frame the engine turns them into touches with phases.

#include <cstdint>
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

    // Engine side: called once at the start of every frame.
    void BeginFrame();

    // Component side (valid for the whole frame).
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    bool backKeyReleased() const { return backKey_; }
    bool fingerDown(int fingerId) const;

    // Static access for components, to the current engine's input.
    static const std::vector<Touch>& Touches();
    static bool BackKeyReleased();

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
};

}  // namespace engine
