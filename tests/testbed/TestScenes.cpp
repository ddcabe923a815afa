/*
 * Maps scene names to builder functions and defines the small components and widgets that several
 * of those scenes are made of. TestScene only wraps the builder found under a name in a scene
 * definition; the objects come into being when that builder is run. What happens in a scene can be
 * followed in two ways: log lines written at the moment of an event, and the running state that
 * the components' Describe methods put into JSON.
 */
#include "testbed/TestScenes.h"

#include "testbed/FaultTestScene.h"
#include "testbed/PopupTestScene.h"
#include "testbed/ServiceTestScene.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <map>
#include <numbers>
#include <nlohmann/json.hpp>
#include <vector>

#include "audio/AudioComponent.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "scenes/AudioLayout.h"
#include "platform/ui/LayoutKit.h"

using engine::Component;
using engine::GameObject;
using engine::Log;

namespace {

// The switch has no default, so a compiler can warn when a phase is added. The empty string after
// it covers a value outside the enum.
const char* phaseName(engine::TouchPhase phase) {
    switch (phase) {
    case engine::TouchPhase::Began: return "Began";
    case engine::TouchPhase::Moved: return "Moved";
    case engine::TouchPhase::Stationary: return "Stationary";
    case engine::TouchPhase::Ended: return "Ended";
    case engine::TouchPhase::Canceled: return "Canceled";
    }
    return "";
}

// Logs every touch that is not stationary: "touch 1 Began 100 200", and how many fingers
// were down together at most.
class TouchLogger : public Component {
    ENGINE_COMPONENT(TouchLogger)
public:
    void Describe(nlohmann::json& out) const override { out["maxFingers"] = maxFingers_; }

protected:
    void Update() override {
        const auto& touches = engine::Input::Touches();
        int down = 0;
        for (const engine::Touch& t : touches) {
            // Counted before the stationary touches are skipped, so a resting finger still counts:
            // one finger resting while another begins gives down = 2 but a single touch line. A
            // touch that ended or was cancelled is still in the list for this frame, yet no longer
            // down.
            if (t.phase != engine::TouchPhase::Ended && t.phase != engine::TouchPhase::Canceled) ++down;
            if (t.phase == engine::TouchPhase::Stationary) continue;
            Log::Debug("touch " + std::to_string(t.fingerId) + " " + phaseName(t.phase) + " " +
                       std::to_string(std::lround(t.position.x)) + " " + std::to_string(std::lround(t.position.y)));
        }
        // Logs only a new maximum: counts of 1, 2, 1, 2 over four frames give two lines, one for 1
        // and one for 2.
        if (down > maxFingers_) {
            maxFingers_ = down;
            Log::Debug("fingers down together: " + std::to_string(down));
        }
    }

private:
    int maxFingers_ = 0;
};

// Logs the back key; with `quits` set it ends the program instead.
class BackKeyHandler : public Component {
    ENGINE_COMPONENT(BackKeyHandler)
public:
    explicit BackKeyHandler(bool quits) : quits_(quits) {}
    void Describe(nlohmann::json& out) const override {
        out["quits"] = quits_;
        out["presses"] = presses_;
    }

protected:
    void Update() override {
        if (!engine::Input::BackKeyReleased()) return;
        ++presses_;
        // Logged before the quit request, so that the line is written while the program is still
        // running normally.
        Log::Debug(quits_ ? "back key: quitting" : "back key");
        if (quits_) engine::Engine::Current().RequestQuit();
    }

private:
    bool quits_;
    int presses_ = 0;
};

// Ends the program after a number of frames.
class QuitAfterFrames : public Component {
    ENGINE_COMPONENT(QuitAfterFrames)
public:
    explicit QuitAfterFrames(int frames) : left_(frames) {}
    void Describe(nlohmann::json& out) const override { out["framesLeft"] = left_; }

protected:
    void Update() override {
        // Counts down before testing: starting from 10, nine updates return here and the tenth
        // reaches 0 and asks to quit. A start value of 1 quits at the first update.
        if (--left_ > 0) return;
        Log::Debug("quitting after frames");
        engine::Engine::Current().RequestQuit();
    }

private:
    int left_;
};

// Plays a looping 440 Hz tone at half volume through the mixer group "Tone" (low-pass at
// 5 kHz, which a 440 Hz tone passes), so an output recording has sound in it.
class TonePlayer : public Component {
    ENGINE_COMPONENT(TonePlayer)
public:
    void Describe(nlohmann::json& out) const override {
        out["playing"] = source_.isPlaying();
        out["time"] = source_.time();
    }

protected:
    void Start() override {
        // The clip is made at the output's own rate, so its length of one second is exactly that
        // many samples.
        const int rate = engine::AudioSettings::outputSampleRate();
        std::vector<float> samples(static_cast<size_t>(rate));  // one second, a whole number of cycles
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
        source_.setClip(engine::AudioClip::FromSamples("tone440", 1, rate, std::move(samples)));
        source_.setLoop(true);
        // The samples already peak at 0.5, so this volume brings the tone down to a peak of 0.25
        // ahead of the mixer.
        source_.setVolume(0.5f);
        // If no mixer is returned, the source keeps its default output and the tone still plays,
        // without the low-pass.
        if (engine::AudioMixer* mixer = engine::AudioSystem::Instance().CreateMixer("Tone")) {
            mixer->SetFloat("LS", 5000);
            source_.setOutputAudioMixerGroup(mixer);
        }
        // Comes last, once the clip, the loop flag, the volume and the mixer group are set, so
        // that the tone starts with all of them in force.
        source_.Play();
    }
    // Ends the tone with the component, before the source_ member itself is destroyed.
    void OnDestroy() override { source_.Stop(); }

private:
    engine::AudioSource source_;
};

// An element of the test canvas: centred at pos (canvas units from the centre), of size.
GameObject& element(GameObject& parent, const std::string& name, engine::Vector2 pos, engine::Vector2 size,
                    engine::Color color) {
    GameObject& object = parent.CreateChild(name);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.anchoredPosition = pos;
    rect.sizeDelta = size;
    object.AddComponent<engine::Image>().color = color;
    return object;
}

// A button that logs "clicked NAME (count)".
void addButton(GameObject& canvas, const std::string& name, engine::Vector2 pos) {
    auto& button = element(canvas, name, pos, {300, 120}, {0.2f, 0.6f, 1, 1}).AddComponent<engine::Button>();
    // The count sits behind a shared pointer so that the callback can raise it without being a
    // mutable lambda, and copies of the callback go on with the same count.
    auto clicks = std::make_shared<int>(0);
    button.onClick.Add(button, [name, clicks] { Log::Debug("clicked " + name + " (" + std::to_string(++*clicks) + ")"); });
}

// A slider from 0 to 1 at 0.5 that logs "NAME changed to VALUE (count)".
void addSlider(GameObject& canvas, const std::string& name, engine::Vector2 pos) {
    auto& slider = element(canvas, name, pos, {600, 40}, {0.5f, 0.5f, 0.5f, 1}).AddComponent<engine::Slider>();
    // Set silently and before the listener is added, so the starting value is not logged and the
    // first real change has count 1.
    slider.SetValueWithoutNotify(0.5f);
    auto changes = std::make_shared<int>(0);
    slider.onValueChanged.Add(slider, [name, changes](float value) {
        char text[32];
        // %g drops trailing zeros, so 0.25 is logged as "0.25" where std::to_string would write
        // "0.250000".
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        Log::Debug(name + " changed to " + text + " (" + std::to_string(++*changes) + ")");
    });
}

// A canvas with a button, two sliders, a title and an inactive panel, over the input loggers.
void buildWidgets(engine::Scene& scene) {
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>();
    addButton(canvas, "Button", {-500, 250});
    addSlider(canvas, "SliderA", {0, -100});
    addSlider(canvas, "SliderB", {0, -300});
    GameObject& title = canvas.CreateChild("Title");
    auto& titleRect = title.AddComponent<engine::RectTransform>();
    titleRect.anchoredPosition = {300, 250};
    titleRect.sizeDelta = {700, 120};
    auto& text = title.AddComponent<engine::Text>();
    text.text = "Quorvix DJ";
    text.fontSize = 80;
    // Keeps the title out of raycasts, as it is only there to be seen.
    text.raycastTarget = false;
    // Has to start inactive: the panel reaches from -100 to 100 in y and would lie over the middle
    // of SliderA, which reaches from -120 to -80.
    element(canvas, "Panel", {0, 0}, {200, 200}, {1, 0, 0, 1}).SetActive(false);

    GameObject& input = scene.CreateObject("Input");
    input.AddComponent<TouchLogger>();
    // With false the back key is only logged and counted, so a scenario can press it repeatedly;
    // "quit-on-back" uses the same component with true.
    input.AddComponent<BackKeyHandler>(false);
}

// The menu music under the two mute switches, as a screen with music has them.
void buildMenuMusic(engine::Scene& scene) {
    GameObject& canvas = layout::Canvas(scene);
    layout::AudioSwitch(canvas, "SoundButton", AudioComponent::AudioType::Sound, {-770, 490});
    layout::AudioSwitch(canvas, "MusicButton", AudioComponent::AudioType::Music, {-660, 490});
    layout::MenuMusic(scene, "Music");
}

using Builder = std::function<void(engine::Scene&)>;

// The table is a local static, built at the first call and kept until the program ends, so
// iterators and references into it stay valid. A new scene needs only an entry here to be found by
// TestScene and listed by TestSceneNames.
const std::map<std::string, Builder>& builders() {
    static const std::map<std::string, Builder> table{
        {"empty", [](engine::Scene&) {}},
        {"quit-on-back",
         [](engine::Scene& scene) { scene.CreateObject("Quitter").AddComponent<BackKeyHandler>(true); }},
        {"quit-after-10",
         [](engine::Scene& scene) { scene.CreateObject("Quitter").AddComponent<QuitAfterFrames>(10); }},
        {"widgets", buildWidgets},
        {"tone", [](engine::Scene& scene) { scene.CreateObject("Tone").AddComponent<TonePlayer>(); }},
        {"popups", BuildPopupTestScene},
        {"menu-music", buildMenuMusic},
        {"services", BuildServiceTestScene},
        {"faults", BuildFaultTestScene},
    };
    return table;
}

}  // namespace

// Gives nullopt for a name that is not in the table. A known one gets a prefix in its definition:
// "tone" becomes "Test:tone".
std::optional<engine::SceneDefinition> TestScene(const std::string& name) {
    auto it = builders().find(name);
    if (it == builders().end()) return std::nullopt;
    return engine::SceneDefinition{"Test:" + name, it->second, {}};
}

std::string TestSceneNames() {
    std::string out;
    // The separator goes before each name but the first. The map is sorted by key, so the list
    // starts "empty, faults, menu-music" whatever the order of the table's entries.
    for (const auto& [name, builder] : builders()) out += (out.empty() ? "" : ", ") + name;
    return out;
}
