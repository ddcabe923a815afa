#pragma once
// The few places where the program reaches into the interface, drawing and audio layers for
// the scenario runner and the state dump, kept together so the rest of src/app/ stays
// independent of how those layers spell things.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/render/RenderTypes.h"

namespace engine {
class Engine;
class GameObject;
class Renderer;
}  // namespace engine

// The object's box on screen (pixels, origin bottom-left), when it has a RectTransform.
std::optional<engine::ScreenRect> ObjectScreenRect(const engine::GameObject& object);

// True when the object has a slider; otherwise false with a reason.
bool HasSlider(const engine::GameObject& object, std::string& error);
// Sets the object's slider as a drag would (its event fires when the value changes).
// False with a reason when the object has no slider.
bool SetSliderValue(engine::GameObject& object, float value, std::string& error);

// {"<mixer>": {"Tempo": 1, ...}} for the audio system's mixer groups; nullopt when there is none.
std::optional<nlohmann::json> DumpMixers();

// The interface's per-frame work (input events, layout) hooked into the engine; undone on
// destruction.
class InterfaceHooks {
public:
    explicit InterfaceHooks(engine::Engine& engine);
    ~InterfaceHooks();
    InterfaceHooks(const InterfaceHooks&) = delete;
    InterfaceHooks& operator=(const InterfaceHooks&) = delete;

    // Draws the loaded scenes' interfaces (the caller begins and ends the renderer's frame).
    void Draw(engine::Renderer& renderer);

private:
    struct State;
    std::unique_ptr<State> state_;
};
