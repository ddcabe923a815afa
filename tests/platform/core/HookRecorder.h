/*
 * Turns the hooks a component receives into strings in a journal the test owns, so that the order
 * of hooks across several objects can be compared as one list.
 */
#pragma once
// A component that writes every hook it receives into a shared journal, as "name.Hook".

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace test {

using Journal = std::vector<std::string>;

class HookRecorder : public engine::Component {
    ENGINE_COMPONENT(HookRecorder)
public:
    HookRecorder(Journal& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}

protected:
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
    void OnApplicationPause(bool p) override { note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool f) override { note(f ? "Focus(true)" : "Focus(false)"); }

private:
    void note(const char* hook) { journal_.push_back(tag_ + "." + hook); }
    // Held by reference so that several recorders share one sequence. It must outlive the
    // component, whose OnDisable and OnDestroy still write during teardown.
    Journal& journal_;
    std::string tag_;
};

}  // namespace test
