/*
 * Collects back-key releases and gives each to the newest live entry of one shared stack. Enabling
 * and disabling keep the stack current, while Update only notes a release in a static flag. The
 * first LateUpdate to see the flag clears it and calls Handle, which pops the answering entry.
 * That component stays off the stack until it is enabled again.
 */
#include "ui/EscapeBehaviour.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"

bool EscapeBehaviour::escWasPressed = false;

std::vector<engine::Ref<EscapeBehaviour>>& EscapeBehaviour::EscapeStack() {
    // Shared by every scene and kept across scene loads.
    static std::vector<engine::Ref<EscapeBehaviour>> stack;
    return stack;
}

void EscapeBehaviour::OnEnable() {
    // The reaction is checked only here for joining: one set after enabling takes effect at the
    // next enabling.
    if (escapeReaction == EscapeReaction::None || IsOnEscapeStack()) return;
    EscapeStack().emplace_back(this);
}

void EscapeBehaviour::OnDisable() {
    // Also runs when the component is destroyed: a dead entry must never answer a press.
    auto& stack = EscapeStack();
    std::erase_if(stack, [this](const engine::Ref<EscapeBehaviour>& entry) {
        return !entry || entry.getOrNull() == this;
    });
}

void EscapeBehaviour::Update() {
    // Several instances may see the same release; they set one shared flag, so it still counts
    // once.
    if (engine::Input::BackKeyReleased()) escWasPressed = true;
}

void EscapeBehaviour::LateUpdate() {
    // The first instance to get here handles the release; the others find the flag cleared.
    if (!escWasPressed) return;
    escWasPressed = false;
    Handle();
}

void EscapeBehaviour::EscapeHandle() { Handle(); }

void EscapeBehaviour::Handle() {
    auto& stack = EscapeStack();
    while (!stack.empty()) {
        engine::Ref<EscapeBehaviour> top = stack.back();
        // Popped before the reaction runs, so an event that enables another component leaves that
        // new entry on the stack.
        stack.pop_back();
        EscapeBehaviour* entry = top.getOrNull();
        if (!entry) continue;  // a destroyed component answers nothing
        switch (entry->escapeReaction) {
        case EscapeReaction::Custom: entry->escapeCustomEvent.Invoke(); break;
        case EscapeReaction::Quit: engine::Engine::Current().RequestQuit(); break;
        // A reaction reset to None after joining still uses up the release; entries below do not
        // answer.
        case EscapeReaction::None: break;
        }
        return;
    }
}

bool EscapeBehaviour::IsOnEscapeStack() const {
    const auto& stack = EscapeStack();
    return std::any_of(stack.begin(), stack.end(),
                       [this](const engine::Ref<EscapeBehaviour>& entry) { return entry.getOrNull() == this; });
}

bool EscapeBehaviour::IsOnTopOfEscapeStack() const {
    const auto& stack = EscapeStack();
    // Dead entries are skipped but not removed: with A, B and a destroyed C, B is on top, matching
    // what Handle would pick.
    for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry)
        if (*entry) return entry->getOrNull() == this;  // the newest live entry answers
    return false;
}

int EscapeBehaviour::EscapeStackSize() {
    const auto& stack = EscapeStack();
    return static_cast<int>(std::count_if(stack.begin(), stack.end(),
                                          [](const engine::Ref<EscapeBehaviour>& entry) { return bool(entry); }));
}

std::string_view EscapeBehaviour::ReactionName(EscapeReaction reaction) {
    switch (reaction) {
    case EscapeReaction::None: return "None";
    case EscapeReaction::Quit: return "Quit";
    case EscapeReaction::Custom: return "Custom";
    }
    return "";
}

void EscapeBehaviour::Describe(nlohmann::json& out) const {
    out["escapeReaction"] = ReactionName(escapeReaction);
    out["onEscapeStack"] = IsOnEscapeStack();
    out["escapeStackSize"] = EscapeStackSize();
}
