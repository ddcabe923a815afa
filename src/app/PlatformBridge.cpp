#include "app/PlatformBridge.h"

#include "app/StateDump.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/ui/RectTransform.h"

std::optional<engine::ScreenRect> ObjectScreenRect(const engine::GameObject& object) {
    if (auto* rect = object.GetComponent<engine::RectTransform>()) return rect->screenRect();
    return std::nullopt;
}

// ADAPTER: until the interface layer's Slider lands, no object has a slider.
bool HasSlider(const engine::GameObject& object, std::string& error) {
    error = "'" + object.path() + "' has no Slider";
    return false;
}

bool SetSliderValue(engine::GameObject& object, float /*value*/, std::string& error) {
    error = object.path() + " has no Slider";
    return false;
}

// ADAPTER: the audio system does not list its mixer groups yet.
std::optional<nlohmann::json> DumpMixers() { return std::nullopt; }

struct InterfaceHooks::State {
    engine::Engine* engine = nullptr;
};

InterfaceHooks::InterfaceHooks(engine::Engine& engine) : state_(std::make_unique<State>()) {
    state_->engine = &engine;
}

InterfaceHooks::~InterfaceHooks() = default;

void InterfaceHooks::Draw(engine::Renderer& /*renderer*/) {}
