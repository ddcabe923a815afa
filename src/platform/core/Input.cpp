/*
 * Turns input events queued between frames into a per-frame snapshot of touches, back key and key
 * presses. Feed only queues; BeginFrame applies the queue to the tracked fingers and rebuilds the
 * touch list, so it must run before anything reads input in a frame. The static queries read the
 * current engine's snapshot. Open overlays form a stack that decides whether keyPressed answers at
 * all.
 */
#include "platform/core/Input.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace engine {

void Input::Feed(const PointerEvent& event) { pending_.push_back(event); }

Input::Finger* Input::find(int id) {
    for (auto& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

void Input::BeginFrame() {
    // Ended and canceled fingers stay for the one frame that reports them, then go here, which
    // frees their id for a new press.
    std::erase_if(fingers_, [](const Finger& f) { return f.ended || f.canceled; });
    for (auto& f : fingers_) {
        f.began = f.moved = false;
        f.previous = f.position;
    }
    backKey_ = pendingBackKey_;
    pendingBackKey_ = false;
    keys_ = std::move(pendingKeys_);
    pendingKeys_.clear();
    // Fixed for the whole frame: an overlay opened or closed during it changes key delivery only
    // from the next BeginFrame.
    keyOwner_ = overlays_.empty() ? 0 : overlays_.back();

    // A finger gets one phase per frame: an event that would give it a second one (a release
    // in the frame it went down, a new press in the frame it was released) waits a frame.
    std::vector<PointerEvent> later;
    std::vector<int> deferred;
    for (const PointerEvent& e : pending_) {
        // Once one event of a finger waits, its later ones wait too, keeping their order. Down,
        // Up, Down queued together give Began, then Ended, then Began over three frames.
        if (std::find(deferred.begin(), deferred.end(), e.fingerId) != deferred.end()) {
            later.push_back(e);
            continue;
        }
        Finger* f = find(e.fingerId);
        switch (e.kind) {
        case PointerEvent::Kind::Down:
            if (f && (f->ended || f->canceled)) {
                deferred.push_back(e.fingerId);
                later.push_back(e);
            } else if (f) {
                // A second press of a finger already down counts as a move.
                if (f->position.x != e.position.x || f->position.y != e.position.y) {
                    f->position = e.position;
                    f->moved = true;
                }
            } else {
                fingers_.push_back(Finger{e.fingerId, e.position, e.position, true, false, false, false});
            }
            break;
        case PointerEvent::Kind::Move:
            if (f && !f->ended && !f->canceled &&
                (f->position.x != e.position.x || f->position.y != e.position.y)) {
                f->position = e.position;
                f->moved = true;
            }
            break;
        case PointerEvent::Kind::Up:
        case PointerEvent::Kind::Cancel:
            if (!f || f->ended || f->canceled) break;
            if (f->began) {
                deferred.push_back(e.fingerId);
                later.push_back(e);
                break;
            }
            (e.kind == PointerEvent::Kind::Up ? f->ended : f->canceled) = true;
            break;
        }
    }
    pending_.swap(later);

    touches_.clear();
    for (auto& f : fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        t.deltaPosition = Vector2{f.position.x - f.previous.x, f.position.y - f.previous.y};
        // The order is a priority: a finger pressed and moved in one frame reports Began, yet its
        // delta already includes the move.
        t.phase = f.canceled ? TouchPhase::Canceled
                  : f.ended  ? TouchPhase::Ended
                  : f.began  ? TouchPhase::Began
                  : f.moved  ? TouchPhase::Moved
                             : TouchPhase::Stationary;
        touches_.push_back(t);
    }
}

const std::vector<Touch>& Input::Touches() { return Engine::Current().input().touches(); }
bool Input::BackKeyReleased() { return Engine::Current().input().backKeyReleased(); }
bool Input::KeyPressed(std::string_view key, bool orRepeated) {
    return Engine::Current().input().keyPressed(key, orRepeated);
}

bool Input::keyPressed(std::string_view key, bool orRepeated) const {
    if (keyOwner_ != 0) return false;
    return std::any_of(keys_.begin(), keys_.end(),
                       [&](const KeyPress& k) { return k.name == key && (orRepeated || !k.repeat); });
}

int Input::OpenOverlay() {
    const int overlay = nextOverlay_++;
    overlays_.push_back(overlay);
    return overlay;
}

// Overlays may close in any order; the most recently opened one left takes over.
void Input::CloseOverlay(int overlay) { std::erase(overlays_, overlay); }

}  // namespace engine
