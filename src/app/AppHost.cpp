#include "app/AppHost.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/StateDump.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/MainLoop.h"
#include "platform/render/Clipboard.h"
#include "platform/render/Renderer.h"
#include "platform/render/WebPage.h"
#include "platform/render/Window.h"
#include "platform/services/BrowserOpener.h"
#include "platform/services/Paths.h"
#include "platform/services/PersistentStorage.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/SystemLanguage.h"
#include "platform/ui/UiSystem.h"
#include "scenes/BuildList.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_interrupted{false};

void onSignal(int) { g_interrupted.store(true); }

std::string absolute(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The shortest frame of a window run: where presenting does not wait for the display (a
// software renderer, vsync off) the loop rests instead of spinning the processor.
constexpr double kMinWindowFrame = 1.0 / 240.0;
// A frame that showed nothing new (a still screen) waits no present for the display: the loop
// rests for the rest of a 60 Hz frame, or until an event (input, an expose) arrives.
constexpr double kStillWindowFrame = 1.0 / 60.0;

// The longest frame a window run simulates: after a stall (a debugger, a dragged window) the
// game resumes instead of jumping ahead.
constexpr double kMaxWindowFrame = 0.25;

}  // namespace

bool InterruptRequested() { return g_interrupted.load(); }

void InstallInterruptHandlers() {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

// Everything that belongs to the window; absent headless.
struct AppHost::Display {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> offscreen;  // headless screenshots
};

AppHost::AppHost(const AppOptions& options) : options_(options), display_(std::make_unique<Display>()) {}

AppHost::~AppHost() {
    if (engine_ && audioHook_) engine_->RemoveFrameHook(audioHook_);
    ui_.reset();
    engine_.reset();  // scenes unload while the audio system still runs
    engine::AudioSystem::Instance().Stop();  // finishes the WAV file
    engine::ShareSheet::SetWindowMode({});
    display_.reset();
    // Changes still waiting for a locked or full database get their last try while the log is open.
    engine::PlayerPrefs::Close();
    if (started_) engine::Log::Debug("Quorvix DJ stopped");
    engine::Log::CloseFile();
}

std::unique_ptr<AppHost> AppHost::Create(const AppOptions& options, std::string& error, int& exitCode) {
    std::unique_ptr<AppHost> host(new AppHost(options));
    exitCode = kExitUsage;
    if (!host->setUp(error, exitCode)) return nullptr;
    exitCode = 0;
    return host;
}

bool AppHost::setUp(std::string& error, int& exitCode) {
    const AppOptions& o = options_;

    // Files first: the log should hold everything that follows.
    if (!o.dataDir.empty()) engine::Paths::SetDataFolder(absolute(o.dataDir));
    std::string data;
    try {
        data = engine::Paths::DataFolder();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const std::string logPath = o.logFile.empty() ? (fs::path(data) / "quorvix-dj.log").string() : o.logFile;
    errno = 0;
    if (!engine::Log::OpenFile(logPath)) {
        error = "cannot write the log file " + logPath + (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    // A log that takes no lines (a full disk, /dev/full) is refused like one that cannot be opened.
    engine::Log::SetStderr(false);
    engine::Log::Debug("Quorvix DJ starting");
    if (const std::string problem = engine::Log::FileProblem(); !problem.empty()) {
        error = "cannot write the log file " + logPath + ": " + problem;
        return false;
    }
    engine::Log::SetStderr(o.echoLog);

    if (!o.assetsDir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(o.assetsDir, ec)) {
            error = "--assets: no such folder: " + o.assetsDir;
            return false;
        }
        engine::Paths::SetAssetRoots({absolute(o.assetsDir)});
    }
    if (o.language) engine::SystemLanguages::SetOverride(*o.language);
    engine::ServiceSettings::Current() = o.services;
    // Headless runs only record the addresses they would open.
    engine::BrowserOpener::SetLaunchEnabled(!o.headless);
    engine::PlayerPrefs::Open((fs::path(data) / "settings.db").string());

    // The scenes: the build list, and a test scene after it when one is asked for.
    std::vector<engine::SceneDefinition> scenes = BuildList();
    int startIndex = o.scene;
    if (!o.testScene.empty() && o.extraScenes) {
        auto scene = o.extraScenes->find(o.testScene);
        if (!scene) {
            error = "--test-scene: unknown scene '" + o.testScene + "'; one of " + o.extraScenes->names;
            return false;
        }
        startIndex = static_cast<int>(scenes.size());
        scenes.push_back(std::move(*scene));
    } else if (startIndex >= static_cast<int>(scenes.size())) {
        error = "--scene: no scene with build index " + std::to_string(startIndex) + " (there are " +
                std::to_string(scenes.size()) + ")";
        return false;
    }

    engine::EngineConfig config;
    config.headless = o.headless;
    config.fixedStep = 1.0 / o.fps;
    config.seed = o.seed;
    config.screenWidth = o.width;
    config.screenHeight = o.height;
    engine_ = std::make_unique<engine::Engine>(config);

    if (!o.audioOut.empty()) {
        // Checked here so that the one line on stderr is ours, not the audio system's.
        // A header's worth of bytes, written through: a full disk or a file that takes no writes
        // is found here, not by the writer.
        errno = 0;
        std::FILE* probe = std::fopen(o.audioOut.c_str(), "wb");
        const char header[44] = {};
        const bool written = probe && std::fwrite(header, 1, sizeof header, probe) == sizeof header &&
                             std::fflush(probe) == 0;
        const int reason = errno ? errno : EIO;
        if (probe) std::fclose(probe);
        if (!written) {
            error = "--audio-out: cannot write " + o.audioOut + ": " + std::strerror(reason);
            return false;
        }
    }
    engine::AudioConfig audio;
    audio.device = o.headless ? engine::AudioDeviceKind::Headless : engine::AudioDeviceKind::Sdl;
    audio.wavPath = o.audioOut;
    // The audio system's own line about a capture file it cannot write becomes part of ours.
    const int linesBefore = engine::Log::LineCount();
    if (!o.audioOut.empty()) engine::Log::SetStderr(false);
    const bool audioStarted = engine::AudioSystem::Instance().Start(audio);
    engine::Log::SetStderr(o.echoLog);
    if (!audioStarted && !o.audioOut.empty()) {
        error = "--audio-out: cannot write " + o.audioOut;
        const std::vector<std::string> lines = engine::Log::Lines();
        const int fresh = engine::Log::LineCount() - linesBefore;
        if (fresh > 0 && fresh <= static_cast<int>(lines.size())) error += " (" + lines.back() + ")";
        return false;
    }
    // Audio follows real time in a window and simulated time headless: both are the clock's
    // unscaled frame time.
    audioHook_ = engine_->AddFrameHook(engine::FramePhase::FrameEnd, [this] {
        engine::AudioSystem::Instance().Update(engine_->clock().unscaledDeltaTime());
        engine::PersistentStorage::Update(engine_->clock().unscaledDeltaTime());
    });

    ui_ = std::make_unique<engine::UiSystem>(*engine_);

    if (!o.headless && !openWindow(error)) {
        exitCode = 1;
        return false;
    }

    engine::Log::Debug(std::string("Quorvix DJ started: ") + (o.headless ? "headless" : "window") + ", " +
                       std::to_string(engine_->screenWidth()) + "x" + std::to_string(engine_->screenHeight()) +
                       ", language " + std::string(engine::SystemLanguages::Name(engine::SystemLanguages::Current())) +
                       ", data folder " + data + ", assets " + engine::Paths::AssetRoots().front());
    engine_->scenes().SetBuildList(std::move(scenes));
    engine_->scenes().LoadScene(startIndex);
    started_ = true;
    return true;
}

bool AppHost::openWindow(std::string& error) {
    engine::WindowOptions w;
    if (options_.sizeGiven) {
        w.width = options_.width;
        w.height = options_.height;
    }
    w.renderer.assetRoots = engine::Paths::AssetRoots();
    // The same art as the desktop entry's icon.
    w.icon = engine::Paths::FindAsset("sprites/app_icon", {".svg"}).value_or("");
    display_->window = engine::Window::Open(w);
    if (!display_->window) {
        error = "cannot open a window (see the log); use --headless where there is no display";
        return false;
    }
    engine_->setScreenSize(display_->window->pixelWidth(), display_->window->pixelHeight());
    // The interface draws and presents in every frame's render phase.
    ui_->AttachRenderer(&display_->window->renderer());
    // A browser's page asks for the state dump (its tests); elsewhere nothing asks.
    engine::WebPage::SetStateProvider([this] { return DumpState(*engine_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); });
    // With a window the share sheet acts: files into the music folder, the text to the clipboard.
    engine::ShareSheet::SetWindowMode(engine::SetClipboardText);
    return true;
}

bool AppHost::quitRequested() const { return engine_->quitRequested() || InterruptRequested(); }

void AppHost::RunFrames(int frames) {
    for (int i = 0; i < frames && !quitRequested(); ++i) engine_->RunFrame(fixedStep());
}

bool AppHost::RunWindowFrame() {
    engine::Window& window = *display_->window;
    const engine::WindowEvents events = window.PumpEvents(engine_->input());
    if (events.quitRequested) return false;
    if (events.resized) engine_->setScreenSize(events.width, events.height);
    if (events.focusChanged) engine_->BroadcastApplicationFocus(events.focused);
    if (events.pauseChanged) engine_->BroadcastApplicationPause(events.paused);

    const double now = secondsNow();
    const double delta = lastFrameTime_ < 0 ? fixedStep() : std::clamp(now - lastFrameTime_, 0.0, kMaxWindowFrame);
    lastFrameTime_ = now;
    const std::uint64_t drawn = window.renderer().stats().framesDrawn;
    engine_->RunFrame(delta);  // draws and presents in its render phase, if anything changed
    lastFrameShown_ = window.renderer().stats().framesDrawn != drawn;
    if (lastFrameShown_) engine::WebPage::FrameDrawn();
    ++windowFrames_;
    if (options_.frames && windowFrames_ >= *options_.frames) return false;
    return !quitRequested();
}

int AppHost::Run() {
    if (options_.headless) {
        if (options_.frames) {
            RunFrames(*options_.frames);
        } else {
            while (!quitRequested()) engine_->RunFrame(fixedStep());
        }
        return 0;
    }
    // In a browser the page paces the frames and this does not return.
    engine::RunMainLoop([this] { return RunWindowFrame(); },
                        [this](double frameSeconds) {
                            const double shortest = lastFrameShown_ ? kMinWindowFrame : kStillWindowFrame;
                            const double rest = shortest - frameSeconds;
                            if (rest > 0) display_->window->WaitForEvents(rest);
                        });
    return 0;
}

bool AppHost::SaveScreenshot(const std::string& path, std::string& error) {
    if (display_->window) {
        // Saved from the next frame the window draws.
        ui_->RequestScreenshot(path);
        return true;
    }
    // Headless frames draw nothing (that keeps them fast): draw the current state off-screen.
    auto& offscreen = display_->offscreen;
    const int w = engine_->screenWidth(), h = engine_->screenHeight();
    if (!offscreen) {
        engine::RendererOptions ro;
        ro.assetRoots = engine::Paths::AssetRoots();
        offscreen = engine::Renderer::CreateHeadless(w, h, ro);
        if (!offscreen) {
            error = "cannot make an off-screen renderer for the screenshot";
            return false;
        }
    } else if (offscreen->width() != w || offscreen->height() != h) {
        offscreen->Resize(w, h);
    }
    offscreen->BeginFrame(ui_->clearColor);
    ui_->DrawCanvases(*offscreen);
    ui_->overlay.Invoke(*offscreen);
    offscreen->EndFrame();
    if (!offscreen->SaveScreenshot(path)) {
        error = "cannot write the screenshot " + path;
        return false;
    }
    return true;
}
