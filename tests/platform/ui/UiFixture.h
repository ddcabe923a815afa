/*
 * Gives the interface tests a ready scene and lets them drive it frame by frame. Time moves just
 * when a test calls Frame or a pointer helper, and a pointer event is fed in before the frame that
 * handles it. Tests may change the canvas or engine between frames.
 */
#pragma once
// A headless engine with its interface system, a 1920×1080 canvas and pointer helpers.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiFactory.h"
#include "platform/ui/UiSystem.h"

namespace uitest {

inline engine::EngineConfig Config(int width = 1920, int height = 1080, float dpi = 160) {
    engine::EngineConfig config;
    config.screenWidth = width;
    config.screenHeight = height;
    config.screenDpi = dpi;
    return config;
}

class UiFixture {
public:
    explicit UiFixture(engine::EngineConfig config = Config())
        : engine(config), ui(engine), canvas(&engine::UiFactory::CreateCanvas("Canvas")) {}

    engine::GameObject& root() { return canvas->gameObject(); }
    engine::Input& input() { return engine.input(); }
    void Frame(int n = 1) { engine.RunFrames(n); }

    // Each helper queues one pointer event and runs one frame.
    void Down(int finger, engine::Vector2 p) { feed(engine::PointerEvent::Kind::Down, finger, p); }
    void Move(int finger, engine::Vector2 p) { feed(engine::PointerEvent::Kind::Move, finger, p); }
    void Up(int finger, engine::Vector2 p) { feed(engine::PointerEvent::Kind::Up, finger, p); }
    void Cancel(int finger, engine::Vector2 p) { feed(engine::PointerEvent::Kind::Cancel, finger, p); }
    // Takes two frames, so press and release are never handled in the same one.
    void Tap(int finger, engine::Vector2 p) {
        Down(finger, p);
        Up(finger, p);
    }

    // The order of these three matters: members are built as declared, the interface system needs
    // the engine, and the canvas is created last, when both exist.
    engine::Engine engine;
    engine::UiSystem ui;
    engine::Canvas* canvas;

private:
    void feed(engine::PointerEvent::Kind kind, int finger, engine::Vector2 p) {
        engine.input().Feed(engine::PointerEvent{kind, finger, p});
        engine.RunFrames(1);
    }
};

inline engine::Vector2 Center(const engine::RectTransform& rt) { return rt.screenCenter(); }

}  // namespace uitest
