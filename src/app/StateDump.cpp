/*
 * Collects the running program's state into one JSON value. DumpState reads the clock, then walks
 * the loaded scenes; dumpTree turns each scene's hierarchy into a flat list of DumpObject entries,
 * and the settings, audio and log figures follow. Component descriptions, rects and float settings
 * go through TidyFloat, so a dump shows 0.1 and not 0.10000000149011612.
 */
#include "app/StateDump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "app/PlatformBridge.h"
#include "app/TidyFloat.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/BrowserOpener.h"
#include "platform/services/PlayerPrefs.h"

using nlohmann::json;
using Ordered = DumpJson;

namespace {

// Every float of a component's description at float precision.
void tidyNumbers(json& value) {
    // Integers, strings and flags stay as they are. A component that describes a double also gets
    // it back at float precision only.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Infinities, NaN and huge values are left alone, since a double outside the range of
        // float must not be cast to it.
        if (std::isfinite(d) && std::fabs(d) < 1e38) value = TidyFloat(static_cast<float>(d));
    } else if (value.is_structured()) {
        for (auto& item : value) tidyNumbers(item);
    }
}

}  // namespace

// The "rect" key is left out when the object has no screen rect, so a reader must not count on it.
Ordered DumpObject(const engine::GameObject& object) {
    Ordered entry;
    entry["path"] = object.path();
    entry["active"] = object.activeSelf();
    entry["activeInHierarchy"] = object.activeInHierarchy();
    if (auto rect = ObjectScreenRect(object))
        entry["rect"] = Ordered{{"x", TidyFloat(rect->x)}, {"y", TidyFloat(rect->y)},
                                {"w", TidyFloat(rect->width)}, {"h", TidyFloat(rect->height)}};
    // Starts as an object so that one without components is written as {} and not as null.
    Ordered components = Ordered::object();
    for (const auto& component : object.components()) {
        if (!component->alive()) continue;
        std::string key(component->typeName());
        // A second component of the same type gets its own entry.
        for (int n = 2; components.contains(key); ++n) key = std::string(component->typeName()) + " (" + std::to_string(n) + ")";
        // Describe fills a plain json, which sorts its keys by name. The fields of a component are
        // therefore alphabetical, unlike the keys written here, which keep their order.
        json described = json::object();
        component->Describe(described);
        tidyNumbers(described);
        components[key] = Ordered(described);
    }
    entry["components"] = std::move(components);
    return entry;
}

namespace {

// Writes a parent before its children, in one flat list; the nesting can only be read from the
// paths.
void dumpTree(const engine::GameObject& object, Ordered& out) {
    // Leaves out the children of a destroyed object as well.
    if (!object.alive()) return;
    out.push_back(DumpObject(object));
    for (const auto& child : object.children()) dumpTree(*child, out);
}

// Whole numbers stay integers in the JSON. The last branch expects a string, and std::get throws
// if a further type is ever added to the store without a case here.
Ordered dumpPrefs() {
    Ordered prefs = Ordered::object();
    for (const auto& [key, value] : engine::PlayerPrefs::Store().values()) {
        if (const auto* i = std::get_if<int32_t>(&value))
            prefs[key] = *i;
        else if (const auto* f = std::get_if<float>(&value))
            prefs[key] = TidyFloat(*f);
        else
            prefs[key] = std::get<std::string>(value);
    }
    return prefs;
}

}  // namespace

Ordered DumpState(engine::Engine& engine) {
    const engine::Clock& clock = engine.clock();
    Ordered state;
    state["frame"] = clock.frameCount();
    state["time"] = clock.time();
    state["realtime"] = clock.unscaledTime();
    state["timeScale"] = clock.timeScale();

    // Both lists are filled in one pass and start as arrays, so that an empty one is written as
    // [].
    Ordered scenes = Ordered::array();
    Ordered objects = Ordered::array();
    engine::SceneManager& manager = engine.scenes();
    for (engine::Scene* scene : manager.loadedScenes()) {
        // The kept-objects scene holds objects, but is not a scene of the build list.
        if (scene != &manager.dontDestroyOnLoadScene())
            scenes.push_back(Ordered{{"index", scene->buildIndex()}, {"name", scene->name()}});
        for (const auto& root : scene->roots()) dumpTree(*root, objects);
    }
    state["scenes"] = std::move(scenes);
    state["screen"] = Ordered{{"width", engine.screenWidth()}, {"height", engine.screenHeight()}};
    state["objects"] = std::move(objects);
    // This key, like "audioOutput" below, is present only when there is something to report.
    if (auto mixers = DumpMixers()) state["mixers"] = Ordered(*mixers);
    // Devices with a queue of their own (a browser's) show it: underruns, fill, latency.
    const engine::AudioOutputStats output = engine::AudioSystem::Instance().outputStats();
    if (output.reported) {
        // Turns frame counts into milliseconds: 4800 queued frames at a rate of 48000 are 100 ms.
        const double rate = engine::AudioSystem::Instance().sampleRate();
        state["audioOutput"] = Ordered{{"running", output.running},
                                       {"underruns", output.underruns},
                                       {"framesPlayed", output.framesPlayed},
                                       {"queuedFrames", output.queuedFrames},
                                       {"queuedMs", output.queuedFrames * 1000.0 / rate},
                                       {"targetMs", output.targetFrames * 1000.0 / rate},
                                       {"outputLatencyMs", output.outputLatencySeconds * 1000.0},
                                       {"peak", TidyFloat(output.peak)}};
    }
    state["prefs"] = dumpPrefs();
    state["browser"] = Ordered{{"requests", engine::BrowserOpener::Requests()}};
    state["log"] = Ordered{{"lines", engine::Log::LineCount()}};
    return state;
}
