/*
 * Runs an engine frame by frame under a test's control. SetUp puts process-wide settings back to
 * known values and loads an empty scene; a test then adds components, moves time on with frame,
 * frames or seconds, finds objects by path and acts on them through press or tap. TearDown unloads
 * the scenes while the engine and the interface still exist.
 */
#pragma once
// A headless engine with the interface, an empty scene, a fresh data folder and the simulated
// services at their defaults, for the advertising and sharing components.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/audio/AudioListener.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/Paths.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/SystemLanguage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

namespace test {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder named after suite and test keeps tests that run at the same time in separate
        // processes from sharing files.
        dataFolder = (fs::temp_directory_path() / "qdj-services-test" /
                      (std::string(info->test_suite_name()) + "." + info->name()))
                         .string();
        std::error_code ec;
        // With an error code the removal does not throw, and a folder that is not there is no
        // error; leftovers of an earlier run go before the folder is made anew.
        fs::remove_all(dataFolder, ec);
        fs::create_directories(dataFolder);
        engine::Paths::SetDataFolder(dataFolder);
        engine::Paths::SetAssetRoots({QDJ_GENERATED_ASSETS, QDJ_SOURCE_ASSETS});
        engine::SystemLanguages::SetOverride(engine::SystemLanguage::English);
        engine::PlayerPrefs::Open("");
        // Tests change these shared settings, such as the latency, so the defaults are put back
        // here.
        engine::ServiceSettings::Current() = engine::ServiceSettings{};
        engine::ShareSheet::ClearRequests();
        engine::AudioListener::setPause(false);
        ui = std::make_unique<engine::UiSystem>(engine);
        engine.scenes().SetBuildList({{"Empty", [](engine::Scene&) {}, {}}, {"Other", [](engine::Scene&) {}, {}}});
        engine.scenes().LoadScene(0);
    }
    void TearDown() override {
        engine.scenes().UnloadAll();
        engine::ShareSheet::SetWindowMode({});
        engine::AudioListener::setPause(false);
    }

    void frame(double dt = 1.0 / 60) { engine.RunFrame(dt); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs frames of real time until `seconds` have passed.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

    engine::Scene& scene() { return *engine.scenes().activeScene(); }
    engine::GameObject* find(const std::string& path) {
        // Kept objects may live outside the active scene, so every loaded scene is searched; the
        // first match wins.
        for (engine::Scene* s : engine.scenes().loadedScenes())
            if (auto* o = s->Find(path)) return o;
        return nullptr;
    }
    void press(const std::string& path) {
        auto* object = find(path);
        ASSERT_NE(object, nullptr) << path;
        auto* button = object->GetComponent<engine::Button>();
        ASSERT_NE(button, nullptr) << path;
        button->Press();
    }

    // A finger down and up at the centre of the object's rectangle, as a person taps.
    void tap(const std::string& path) {
        auto* object = find(path);
        ASSERT_NE(object, nullptr) << path;
        auto* rect = object->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr) << path;
        const engine::Vector2 at = rect->screenCenter();
        engine.input().Feed({engine::PointerEvent::Kind::Down, 0, at});
        // A frame after Down and another after Up let the press and the release be handled in
        // separate frames.
        frame();
        engine.input().Feed({engine::PointerEvent::Kind::Up, 0, at});
        frame();
    }
    static nlohmann::json describeOf(const engine::Component& component) {
        nlohmann::json out;
        component.Describe(out);
        return out;
    }
    bool activeInHierarchy(const std::string& path) {
        auto* object = find(path);
        // EXPECT, because ASSERT cannot be used in a function that returns a value; the null test
        // below then guards the read.
        EXPECT_NE(object, nullptr) << path;
        return object && object->activeInHierarchy();
    }

    // Declared before ui, so it is destroyed after it; ui is built on this engine.
    engine::Engine engine;
    std::unique_ptr<engine::UiSystem> ui;
    std::string dataFolder;
};

}  // namespace test
