#pragma once
// A headless engine with an interface system, and the asset roots pointed at the fixtures
// beside these tests (texts.xml, variants.xml, ...), with the system language chosen per test.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "localization/DTextSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/Paths.h"
#include "platform/services/SystemLanguage.h"
#include "platform/ui/UiSystem.h"

namespace ltest {

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoots_ = engine::Paths::AssetRoots();
        engine::Paths::SetAssetRoots({std::string(QDJ_TEST_SOURCE_DIR) + "/localization/fixtures"});
        engine::SystemLanguages::SetOverride(engine::SystemLanguage::English);
    }
    void TearDown() override {
        engine::SystemLanguages::ClearOverride();
        engine::Paths::SetAssetRoots(savedRoots_);
    }

    // A source on its own object, reading `resource`; with `language` it does not follow the
    // system language.
    DTools::DTextSource& Source(const std::string& resource, const std::string& language = "") {
        auto& source = engine.scenes().activeScene()->CreateObject("Source").AddComponent<DTools::DTextSource>();
        source.resource = resource;
        if (!language.empty()) {
            source.runtimeLanguageDefinition = false;
            source.language = language;
        }
        return source;
    }

    static int Count(const engine::LogCapture& log, const std::string& text) {
        const auto lines = log.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    engine::Engine engine;
    engine::UiSystem ui{engine};

private:
    std::vector<std::string> savedRoots_;
};

}  // namespace ltest
