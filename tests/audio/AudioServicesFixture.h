#pragma once
// The audio services on a headless engine with a fresh in-memory settings store, a mix
// recorder on the output and a few small clips made in memory.

#include <gtest/gtest.h>

#include <functional>

#include "audio/AudioManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/audio/AudioTestSupport.h"

namespace test {

class AudioServicesTest : public ::testing::Test, protected audiotest::AudioFixture {
protected:
    void SetUp() override {
        engine::PlayerPrefs::Open("");
        engine::Random::InitState(7);
        StartAudio();
        hook = engine.AddFrameHook(engine::FramePhase::FrameEnd, [this] {
            engine::AudioSystem::Instance().Update(engine.clock().unscaledDeltaTime());
        });
    }
    void TearDown() override {
        engine.RemoveFrameHook(hook);
        engine.scenes().UnloadAll();
        StopAudio();
    }
    // A scene built by the given function, loaded at once (build index 0, or 1 for a second).
    void Load(std::function<void(engine::Scene&)> build, std::function<void(engine::Scene&)> second = {}) {
        std::vector<engine::SceneDefinition> list{{"First", std::move(build), {}}};
        if (second) list.push_back({"Second", std::move(second), {}});
        engine.scenes().SetBuildList(std::move(list));
        engine.scenes().LoadScene(0);
    }
    void frame() { engine.RunFrame(1.0 / 60); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Sum of |left| over what was rendered since the last call.
    double OutputSinceLastCall() {
        double sum = 0;
        for (size_t i = read; i < capture.left.size(); ++i) sum += std::fabs(capture.left[i]);
        read = capture.left.size();
        return sum;
    }
    static engine::AudioClipPtr Loop(const char* name, double seconds = 4.0) {
        const int frames = static_cast<int>(seconds * audiotest::kRate);
        return engine::AudioClip::FromSamples(name, 1, audiotest::kRate,
                                              std::vector<float>(static_cast<size_t>(frames), 0.1f));
    }

    engine::Engine engine;
    int hook = 0;
    size_t read = 0;
};

}  // namespace test
