/*
 * Keeps a component's hooks in step with its flags and its object's active state. Changes of state
 * pass through refreshLive, while destroyNow runs the closing sequence. The flags are set before
 * the matching hook is called, because a hook may re-enter these methods. Coroutine calls are
 * handed to the current engine's scheduler.
 */
#include "platform/core/Component.h"

#include <nlohmann/json.hpp>

#include "platform/core/CoroutineScheduler.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace engine {

Component::~Component() = default;

void Component::Describe(nlohmann::json& /*out*/) const {}

const std::string& Component::name() const { return gameObject_->name(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    refreshLive();
}

// If Awake calls setEnabled(false), the nested call finds awoken_ already set and nothing to
// change; the outer call then computes shouldLive as false, so OnEnable is not run.
void Component::refreshLive() {
    if (destroyed_ || !gameObject_) return;
    if (gameObject_->activeInHierarchy() && !awoken_) {
        awoken_ = true;
        callHook("Awake", [this] { Awake(); });
        // Awake may destroy its own component, and OnEnable must not follow OnDestroy.
        if (destroyed_) return;
    }
    const bool shouldLive = awoken_ && enabled_ && gameObject_->activeInHierarchy();
    if (shouldLive == live_) return;
    live_ = shouldLive;
    if (live_)
        callHook("OnEnable", [this] { OnEnable(); });
    else
        callHook("OnDisable", [this] { OnDisable(); });
}

void Component::runStartIfNeeded() {
    if (started_ || !live_ || destroyed_) return;
    started_ = true;
    callHook("Start", [this] { Start(); });
}

void Component::destroyNow() {
    if (destroyed_) return;
    if (live_) {
        live_ = false;
        callHook("OnDisable", [this] { OnDisable(); });
    }
    // Routines end before OnDestroy, so their local destructors run while the component is not yet
    // marked destroyed.
    StopAllCoroutines();
    destroyed_ = true;
    if (awoken_) callHook("OnDestroy", [this] { OnDestroy(); });
    markDestroyed();
}

void Component::reportHookException(const char* hook) const {
    std::string what = "an unknown exception";
    try {
        // A bare throw rethrows the exception being handled, which recovers its type here; with
        // none in flight it would terminate the program.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    const std::string where = gameObject_ ? gameObject_->path() : std::string("(no object)");
    Log::Error("Exception in " + std::string(typeName()) + "." + hook + " on '" + where + "': " + what);
}

CoroutineId Component::StartCoroutine(Coroutine routine) {
    return Engine::Current().coroutines().Start(*this, std::move(routine));
}

void Component::StopCoroutine(CoroutineId id) {
    // Without a current engine there is no scheduler to ask, so stopping does nothing, which lets
    // destroyNow run then too.
    if (Engine::HasCurrent()) Engine::Current().coroutines().Stop(id);
}

void Component::StopAllCoroutines() {
    if (Engine::HasCurrent()) Engine::Current().coroutines().StopAll(*this);
}

}  // namespace engine
