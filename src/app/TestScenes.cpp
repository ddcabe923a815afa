/*
 * Provides small built-in scenes, found by name, that exercise touch input, the back key, quitting
 * and sound. Each name maps to a builder that fills an engine scene with objects and components.
 * TestScene wraps the builder in a scene definition for the engine to run, and TestSceneNames
 * lists the valid names. The components make their work visible through their Describe fields, and
 * those for input and quitting also through log lines.
 */
#include "app/TestScenes.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

using engine::Component;
using engine::GameObject;
using engine::Log;

namespace {

// There is no default case, so a compiler can warn when a phase is added. The empty text is for a
// value outside the enumeration.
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
            // Counted before stationary touches are skipped, as a resting finger is still down. A
            // finger that ends in this frame is still in the list but no longer counts.
            if (t.phase != engine::TouchPhase::Ended && t.phase != engine::TouchPhase::Canceled) ++down;
            if (t.phase == engine::TouchPhase::Stationary) continue;
            Log::Debug("touch " + std::to_string(t.fingerId) + " " + phaseName(t.phase) + " " +
                       std::to_string(std::lround(t.position.x)) + " " + std::to_string(std::lround(t.position.y)));
        }
        // Only a new maximum is logged. If the count goes 1, 2, 1, 2, there are two lines, for 1
        // and for 2.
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
        // Reacts to the release of the key, so holding it down counts nothing until it is let go.
        if (!engine::Input::BackKeyReleased()) return;
        ++presses_;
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
        // Counts down before testing: with 10, the tenth Update requests the quit. With 0 or less
        // the first one does. Any Update after that would log and request again.
        if (--left_ > 0) return;
        Log::Debug("quitting after frames");
        engine::Engine::Current().RequestQuit();
    }

private:
    int left_;
};

// Plays a looping 440 Hz tone at half volume, so an output recording has sound in it.
class TonePlayer : public Component {
    ENGINE_COMPONENT(TonePlayer)
public:
    void Describe(nlohmann::json& out) const override {
        out["playing"] = source_.isPlaying();
        out["time"] = source_.time();
    }

protected:
    void Start() override {
        const int rate = engine::AudioSettings::outputSampleRate();
        // 440 full cycles fit into the second, so the end of the clip runs into its start without
        // a jump when it loops.
        std::vector<float> samples(static_cast<size_t>(rate));  // one second, a whole number of cycles
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
        // The samples already peak at 0.5; the source's own volume of 0.5 comes on top of that.
        // Clip, looping and volume are all set before Play.
        source_.setClip(engine::AudioClip::FromSamples("tone440", 1, rate, std::move(samples)));
        source_.setLoop(true);
        source_.setVolume(0.5f);
        source_.Play();
    }
    void OnDestroy() override { source_.Stop(); }

private:
    engine::AudioSource source_;
};

using Builder = std::function<void(engine::Scene&)>;

// Built on the first call and kept from then on, so iterators into it stay valid. To add a scene,
// add an entry here: both lookup and name list read this table.
const std::map<std::string, Builder>& builders() {
    static const std::map<std::string, Builder> table{
        {"empty", [](engine::Scene&) {}},
        {"input",
         [](engine::Scene& scene) {
             GameObject& root = scene.CreateObject("Input");
             root.AddComponent<TouchLogger>();
             root.AddComponent<BackKeyHandler>(false);
             // Gives the scene an inactive object beside the active one.
             root.CreateChild("Hidden").SetActive(false);
         }},
        {"quit-on-back",
         [](engine::Scene& scene) { scene.CreateObject("Quitter").AddComponent<BackKeyHandler>(true); }},
        {"quit-after-10",
         [](engine::Scene& scene) { scene.CreateObject("Quitter").AddComponent<QuitAfterFrames>(10); }},
        {"tone", [](engine::Scene& scene) { scene.CreateObject("Tone").AddComponent<TonePlayer>(); }},
    };
    return table;
}

}  // namespace

// The scene gets a prefixed name, so "tone" becomes "Test:tone", while the lookup takes the bare
// name. An unknown name gives nullopt and leaves the reaction to the caller.
std::optional<engine::SceneDefinition> TestScene(const std::string& name) {
    auto it = builders().find(name);
    if (it == builders().end()) return std::nullopt;
    return engine::SceneDefinition{"Test:" + name, it->second, {}};
}

std::string TestSceneNames() {
    std::string out;
    // The map is sorted, so the names come out alphabetically: "empty, input, quit-after-10,
    // quit-on-back, tone".
    for (const auto& [name, builder] : builders()) out += (out.empty() ? "" : ", ") + name;
    return out;
}
