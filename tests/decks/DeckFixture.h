/*
 * Gives deck tests a full play screen that runs without a sound device and moves only when a test
 * steps a frame. SetUp starts the audio system, registers the clips and installs the catalogue; a
 * test then calls LoadPlayScreen, feeds pointer events and runs frames. A hook at the end of each
 * frame advances the audio by that frame's time, so sound and picture stay in step. The audio
 * system, clip library and catalogue are process-wide, so TearDown clears them before the next
 * test.
 */
#pragma once
// The play screen's decks on a headless engine, with a small catalogue of three genres whose
// clips are made in memory (4 s ramps), and a fresh settings store.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "catalogue/GameSoundsInfo.h"
#include "decks/DiscPanel.h"
#include "decks/MixerHandler.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSystem.h"
#include "scenes/PlayScene.h"

namespace test {

// The melody and preview names must match the clips registered in SetUp. The third genre is the
// only one locked by default, so tests have both states to work with.
inline std::unique_ptr<GameSoundsInfo> SmallCatalogue() {
    const char* text = R"({"genres": [
      {"name": "One", "melody": "t_one", "preview": "t_one", "prefsKey": "L1", "collectionSprite": "c",
       "discSprite": "disc_one", "lockedByDefault": false, "fxList": []},
      {"name": "Two", "melody": "t_two", "preview": "t_two", "prefsKey": "L2", "collectionSprite": "c",
       "discSprite": "disc_two", "lockedByDefault": false, "fxList": []},
      {"name": "Three", "melody": "t_three", "preview": "t_three", "prefsKey": "L3", "collectionSprite": "c",
       "discSprite": "disc_three", "lockedByDefault": true, "fxList": []}]})";
    std::vector<std::string> problems;
    return GameSoundsInfo::Parse(text, &problems, false);
}

// Each sample holds its position as a share of the clip, the same in both channels: one second
// into a 4 s clip reads 0.25. The audio system must already be started, since its sample rate sets
// the clip's length.
inline engine::AudioClipPtr RampClip(const std::string& name, double seconds) {
    const int rate = engine::AudioSystem::Instance().sampleRate();
    const int frames = static_cast<int>(seconds * rate);
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) samples[2 * i] = samples[2 * i + 1] = static_cast<float>(i) / frames;
    return engine::AudioClip::FromSamples(name, 2, rate, std::move(samples));
}

class DeckTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerPrefs::Open("");
        engine::AudioConfig config;
        config.device = engine::AudioDeviceKind::Headless;
        engine::AudioSystem::Instance().Start(config);
        for (const char* name : {"t_one", "t_two", "t_three"})
            engine::AudioClipLibrary::Register(name, RampClip(name, 4.0));
        GameSoundsInfo::SetInstance(SmallCatalogue());
        ui = std::make_unique<engine::UiSystem>(engine);
        // The lambda captures this, so TearDown must remove the hook before the fixture goes away.
        audioHook = engine.AddFrameHook(engine::FramePhase::FrameEnd, [this] {
            engine::AudioSystem::Instance().Update(engine.clock().unscaledDeltaTime());
        });
    }
    void TearDown() override {
        engine.RemoveFrameHook(audioHook);
        // The scene is unloaded while audio, catalogue and clips still exist, so its objects never
        // outlive what they use. From here on left and right no longer point to live panels.
        engine.scenes().UnloadAll();
        engine::AudioSystem::Instance().Stop();
        GameSoundsInfo::SetInstance(nullptr);
        engine::AudioClipLibrary::Clear();
    }
    void LoadPlayScreen() {
        engine.scenes().SetBuildList({{"Play", BuildPlayScene, {}}});
        engine.scenes().LoadScene(0);
        engine.RunFrame(1.0 / 60);  // the decks initialise before this first frame's updates
        left = find<DiscPanel>("Canvas/DiscLeft");
        right = find<DiscPanel>("Canvas/DiscRight");
        // A failed ASSERT returns from this method only; the calling test carries on unless it
        // checks for a fatal failure.
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
    }
    template <class T>
    T* find(const std::string& path) {
        // Needs an active scene. A missing object or component gives nullptr, and the scene keeps
        // ownership of what is returned.
        engine::GameObject* object = engine.scenes().activeScene()->Find(path);
        return object ? object->GetComponent<T>() : nullptr;
    }
    void frame() { engine.RunFrame(1.0 / 60); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // A finger on the record's ring at `degrees` (maths convention: counter-clockwise from +x).
    engine::Vector2 onRing(const DiscPanel& deck, double degrees, double radiusShare = 0.7) const {
        const double r = deck.discRadius * radiusShare;
        // At 90 degrees, a radius of 100 and the default share, the point lies 70 above the
        // centre.
        const double a = degrees * M_PI / 180.0;
        return {deck.discCenter.x + static_cast<float>(r * std::cos(a)),
                deck.discCenter.y + static_cast<float>(r * std::sin(a))};
    }
    // These three only feed the event and run no frame, so the test must step one itself.
    void down(int finger, engine::Vector2 p) { engine.input().Feed({engine::PointerEvent::Kind::Down, finger, p}); }
    void move(int finger, engine::Vector2 p) { engine.input().Feed({engine::PointerEvent::Kind::Move, finger, p}); }
    void up(int finger, engine::Vector2 p) { engine.input().Feed({engine::PointerEvent::Kind::Up, finger, p}); }

    // Circles a finger around a deck: `speed` degrees per second, clockwise when positive.
    void scratch(const DiscPanel& deck, int finger, double speed, int frameCount, double startDegrees = 90) {
        double a = startDegrees;
        down(finger, onRing(deck, a));
        frame();
        for (int i = 0; i < frameCount; ++i) {
            // Angles grow counter-clockwise, so clockwise motion subtracts. The 60 must match the
            // step in frame(): a speed of 180 moves 3 degrees a frame, half a turn in 60 frames.
            // The finger is still down afterwards, and the caller lifts it.
            a -= speed / 60.0;
            move(finger, onRing(deck, a));
            frame();
        }
    }

    // Declared before ui, which is built on it, so that ui is destroyed first.
    engine::Engine engine;
    std::unique_ptr<engine::UiSystem> ui;
    int audioHook = 0;
    DiscPanel* left = nullptr;
    DiscPanel* right = nullptr;
};

}  // namespace test
