#pragma once
// Event<Args...>: a list of handlers with subscription handles.
//
// Invoking while a handler adds or removes subscriptions is well defined: handlers added during
// an invocation are not called by it; handlers removed during an invocation are not called
// after their removal. A subscription bound to a target object is skipped once the target is
// destroyed (and dropped at the next invocation).

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

struct Subscription {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Subscription Add(Handler handler) { return add(std::move(handler), nullptr); }
    // Bound to a target: skipped once the target is destroyed.
    Subscription Add(const Object& target, Handler handler) {
        return add(std::move(handler), target.life());
    }
    // Returns false when the subscription was not (or no longer) there.
    bool Remove(Subscription subscription) {
        for (auto* list : {&subs_, &added_})
            for (auto& s : *list)
                if (s.id == subscription.id && !s.removed) {
                    s.removed = true;
                    dirty_ = true;
                    if (depth_ == 0) compact();
                    return true;
                }
        return false;
    }
    void RemoveAll() {
        for (auto* list : {&subs_, &added_})
            for (auto& s : *list) s.removed = true;
        dirty_ = true;
        if (depth_ == 0) compact();
    }
    int Count() const {
        int n = 0;
        for (auto* list : {&subs_, &added_})
            for (auto& s : *list)
                if (!s.removed && (!s.bound || (s.target && s.target->alive))) ++n;
        return n;
    }

    void Invoke(Args... args) {
        ++depth_;
        struct DepthGuard {
            Event* e;
            ~DepthGuard() {
                if (--e->depth_ == 0) e->compact();
            }
        } guard{this};
        // subs_ does not change size while depth_ > 0 (additions go to added_).
        for (size_t i = 0; i < subs_.size(); ++i) {
            auto& s = subs_[i];
            if (s.removed) continue;
            if (s.bound && !(s.target && s.target->alive)) {
                s.removed = true;
                dirty_ = true;
                continue;
            }
            s.handler(args...);
        }
    }
    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

private:
    struct Sub {
        uint64_t id;
        Handler handler;
        std::shared_ptr<LifeState> target;
        bool bound;
        bool removed;
    };

    Subscription add(Handler handler, std::shared_ptr<LifeState> target) {
        Sub s{++nextId_, std::move(handler), target, target != nullptr, false};
        (depth_ > 0 ? added_ : subs_).push_back(std::move(s));
        return Subscription{nextId_};
    }
    void compact() {
        if (!added_.empty()) {
            for (auto& s : added_) subs_.push_back(std::move(s));
            added_.clear();
        }
        if (!dirty_) return;
        std::erase_if(subs_, [](const Sub& s) { return s.removed; });
        dirty_ = false;
    }

    std::vector<Sub> subs_;
    std::vector<Sub> added_;
    uint64_t nextId_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
