#pragma once
// A component: a piece of behaviour on a game object. The engine calls its hooks at fixed points:
//
//   Awake        once, when the object is first active in the hierarchy
//   OnEnable     each time the component becomes enabled on an active object
//   Start        once, before the component's first Update (the frame after it was added)
//   Update       every frame;  LateUpdate  every frame, after all Updates and tweens
//   OnDisable    when it stops being enabled (component disabled, object deactivated, destroyed)
//   OnDestroy    when it is destroyed (only if it was ever awake)
//   OnApplicationPause(bool), OnApplicationFocus(bool)
//
// An exception thrown from a hook is logged as an error naming the component's type, the hook
// and the object's path; the engine then carries on as if the hook had returned.
//
// Components are owned by their game object; refer to them elsewhere through Ref<T>.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/core/Coroutine.h"
#include "platform/core/Object.h"

// Inside a component class body: gives the class its type name (for the state dump and logs).
#define ENGINE_COMPONENT(ClassName)                                          \
public:                                                                      \
    static constexpr std::string_view StaticTypeName() { return #ClassName; } \
    std::string_view typeName() const override { return #ClassName; }        \
                                                                             \
private:

namespace engine {

class GameObject;

class Component : public Object {
public:
    ~Component() override;

    virtual std::string_view typeName() const = 0;
    // Adds the component's public state to the state dump (an object under its type name).
    virtual void Describe(nlohmann::json& out) const;

    GameObject& gameObject() const { return *gameObject_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and its object active in the hierarchy: the hooks run.
    bool isActiveAndEnabled() const { return live_; }

    // Routines (see Coroutine.h). Starting one on an inactive object logs an error and drops it.
    CoroutineId StartCoroutine(Coroutine routine);
    void StopCoroutine(CoroutineId id);
    void StopAllCoroutines();

    template <class T>
    T* GetComponent() const;

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

private:
    friend class GameObject;
    friend class FrameLoop;
    friend class Engine;
    friend void DestroyImmediate(Component&);

    // Brings the hooks in line with the component's and its object's state (Awake, OnEnable,
    // OnDisable as needed). Safe to call at any time; does nothing when nothing changed.
    void refreshLive();
    void runStartIfNeeded();
    void destroyNow();  // OnDisable/OnDestroy; the object deletes the instance later

    template <class Fn>
    void callHook(const char* hook, Fn&& fn) {
        try {
            fn();
        } catch (...) {
            reportHookException(hook);
        }
    }
    // Logs the exception being handled (call only from a catch block).
    void reportHookException(const char* hook) const;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;
    bool destroyed_ = false;
    bool destroyPending_ = false;
};

}  // namespace engine

// GameObject's templates need the whole Component class; most users want both.
#include "platform/core/GameObject.h"
