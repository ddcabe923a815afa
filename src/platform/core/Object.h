#pragma once
// Base of everything that lives in a scene (game objects and components): an identity whose
// death can be observed. Handles (Ref<T>) and event subscriptions share the life state, so
// they can tell a destroyed target from a live one without touching freed memory.

#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

struct LifeState {
    bool alive = true;
};

class DestroyedObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->alive = false; }

    bool alive() const { return life_->alive; }
    const std::shared_ptr<LifeState>& life() const { return life_; }

protected:
    void markDestroyed() { life_->alive = false; }

private:
    std::shared_ptr<LifeState> life_ = std::make_shared<LifeState>();
};

}  // namespace engine
