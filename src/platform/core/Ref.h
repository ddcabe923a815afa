#pragma once
// Ref<T>: a handle to a scene object or component that knows when its target was destroyed.
// It tests false afterwards, and using it then throws DestroyedObjectError.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target), life_(target ? target->life() : nullptr) {}
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : target_(other.getOrNull()), life_(other.lifeState()) {}

    explicit operator bool() const { return life_ && life_->alive; }
    bool destroyed() const { return life_ && !life_->alive; }

    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    T& get() const {
        if (!life_) throw DestroyedObjectError("use of an empty reference");
        if (!life_->alive) throw DestroyedObjectError("use of a destroyed object");
        return *target_;
    }
    // The target if alive, nullptr otherwise (never throws).
    T* getOrNull() const { return *this ? target_ : nullptr; }
    const std::shared_ptr<LifeState>& lifeState() const { return life_; }

    template <class U>
    bool operator==(const Ref<U>& other) const { return getOrNull() == other.getOrNull(); }
    bool operator==(const T* other) const { return getOrNull() == other; }
    bool operator==(std::nullptr_t) const { return getOrNull() == nullptr; }

private:
    T* target_ = nullptr;
    std::shared_ptr<LifeState> life_;
};

// Handles to every element of an owning list, for walks whose hooks may change the list: an
// element erased meanwhile tests false and is skipped; one added meanwhile is not visited.
template <class T>
std::vector<Ref<T>> HandlesOf(const std::vector<std::unique_ptr<T>>& list) {
    std::vector<Ref<T>> handles;
    handles.reserve(list.size());
    for (auto& element : list) handles.emplace_back(element.get());
    return handles;
}

}  // namespace engine
