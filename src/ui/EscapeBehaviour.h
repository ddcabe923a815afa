#pragma once
// The back key (Escape in the window, Android's back) is answered by exactly one component per
// release: the one that joined the shared last-in, first-out stack most recently.
//
// A component with a reaction joins the stack when it is enabled and leaves it when it is
// disabled or destroyed, so a closed popup or an unloaded screen never answers a later press;
// it is on the stack at most once. A release pops the top entry and carries out that entry's
// reaction as it is now: quit the program, or invoke `escapeCustomEvent`.
//
// Subclasses that override OnEnable, OnDisable, Update or LateUpdate call this class's hook
// first. Main thread only.

#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

class EscapeBehaviour : public engine::Component {
    ENGINE_COMPONENT(EscapeBehaviour)

public:
    enum class EscapeReaction { None = 0, Quit = 1, Custom = 2 };

    EscapeReaction escapeReaction = EscapeReaction::None;
    engine::Event<> escapeCustomEvent;

    // Does what a back-key release does, whichever component it is called on.
    void EscapeHandle();

    // Whether this component is on the stack now, and how many live entries the stack holds.
    bool IsOnEscapeStack() const;
    // Whether this component would answer the next back-key release.
    bool IsOnTopOfEscapeStack() const;
    static int EscapeStackSize();
    static std::string_view ReactionName(EscapeReaction reaction);

    void Describe(nlohmann::json& out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    static std::vector<engine::Ref<EscapeBehaviour>>& EscapeStack();
    static void Handle();

    static bool escWasPressed;
};
