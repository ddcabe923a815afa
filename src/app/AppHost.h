#pragma once
// The running program: files, log, settings, the engine with its scenes, audio and drawing,
// set up from the command line. Window mode runs one frame per call of RunWindowFrame (the
// frame function a window backend or a browser's main loop calls); headless runs frames at the
// fixed step for the scenario runner or --frames.

#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "platform/core/Engine.h"

namespace engine {
class UiSystem;
}

class AppHost {
public:
    // Sets everything up; on failure returns nullptr with a one-line reason in `error` and the
    // exit code in `exitCode` (kExitUsage for a bad folder, an unwritable file, an unknown
    // scene; 1 when no window can open).
    static std::unique_ptr<AppHost> Create(const AppOptions& options, std::string& error, int& exitCode);
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    // The whole program without a script: a window, or headless frames. Returns the exit code.
    int Run();

    // Headless: n frames at the fixed step (stops early when the program quits).
    void RunFrames(int frames);
    // Window: pumps events, runs one frame, draws and presents. False when the program ends.
    bool RunWindowFrame();

    bool quitRequested() const;
    engine::Engine& engine() { return *engine_; }
    const AppOptions& options() const { return options_; }
    double fixedStep() const { return engine_->config().fixedStep; }

    // The current frame as PNG (headless: drawn off-screen at the screen size).
    bool SaveScreenshot(const std::string& path, std::string& error);

private:
    explicit AppHost(const AppOptions& options);
    bool setUp(std::string& error, int& exitCode);
    bool openWindow(std::string& error);

    AppOptions options_;
    struct Display;
    std::unique_ptr<Display> display_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::UiSystem> ui_;
    int audioHook_ = 0;
    double lastFrameTime_ = -1;
    int windowFrames_ = 0;
    bool lastFrameShown_ = true;  // the last window frame drew something new
    bool started_ = false;
};

// Set by SIGINT/SIGTERM: the frame loops end cleanly.
bool InterruptRequested();
void InstallInterruptHandlers();
