#include "app/StateDump.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "app/PlatformBridge.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/PlayerPrefs.h"

using nlohmann::json;

double TidyFloat(float value) {
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return std::strtod(text, nullptr);
}

json DumpObject(const engine::GameObject& object) {
    json entry{{"path", object.path()},
               {"active", object.activeSelf()},
               {"activeInHierarchy", object.activeInHierarchy()}};
    if (auto rect = ObjectScreenRect(object))
        entry["rect"] = {{"x", TidyFloat(rect->x)}, {"y", TidyFloat(rect->y)},
                         {"w", TidyFloat(rect->width)}, {"h", TidyFloat(rect->height)}};
    json components = json::object();
    for (const auto& component : object.components()) {
        if (!component->alive()) continue;
        std::string key(component->typeName());
        // A second component of the same type gets its own entry.
        for (int n = 2; components.contains(key); ++n) key = std::string(component->typeName()) + " (" + std::to_string(n) + ")";
        json described = json::object();
        component->Describe(described);
        components[key] = std::move(described);
    }
    entry["components"] = std::move(components);
    return entry;
}

namespace {

void dumpTree(const engine::GameObject& object, json& out) {
    if (!object.alive()) return;
    out.push_back(DumpObject(object));
    for (const auto& child : object.children()) dumpTree(*child, out);
}

json dumpPrefs() {
    json prefs = json::object();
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

json DumpState(engine::Engine& engine) {
    const engine::Clock& clock = engine.clock();
    json state{{"frame", clock.frameCount()},
               {"time", clock.time()},
               {"realtime", clock.unscaledTime()},
               {"timeScale", clock.timeScale()}};

    json scenes = json::array();
    json objects = json::array();
    engine::SceneManager& manager = engine.scenes();
    for (engine::Scene* scene : manager.loadedScenes()) {
        // The kept-objects scene holds objects, but is not a scene of the build list.
        if (scene != &manager.dontDestroyOnLoadScene())
            scenes.push_back({{"index", scene->buildIndex()}, {"name", scene->name()}});
        for (const auto& root : scene->roots()) dumpTree(*root, objects);
    }
    state["scenes"] = std::move(scenes);
    state["screen"] = {{"width", engine.screenWidth()}, {"height", engine.screenHeight()}};
    state["objects"] = std::move(objects);
    if (auto mixers = DumpMixers()) state["mixers"] = std::move(*mixers);
    state["prefs"] = dumpPrefs();
    state["log"] = {{"lines", engine::Log::LineCount()}};
    return state;
}
