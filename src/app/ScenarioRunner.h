#pragma once
// Runs a scenario file against the headless program: feeds input, runs frames, checks
// expectations and writes dumps and screenshots. A failure stops the run with
// "FILE:LINE: message" on stderr.

#include <string>
#include <utility>
#include <vector>

#include "app/ScenarioScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Ref.h"

class AppHost;

// Exit codes of a scenario run.
constexpr int kScenarioPassed = 0;
constexpr int kScenarioFailed = 1;

class ScenarioRunner {
public:
    ScenarioRunner(AppHost& host, std::string fileName);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Runs every command (or up to `quit` or the program's own quit). Returns the exit code.
    int Run(const ScenarioScript& script);

private:
    void execute(const ScenarioCommand& command);
    void runFrames(int frames);
    engine::GameObject& resolve(const std::string& path, int line);
    engine::Vector2 centreOf(engine::GameObject& object, const std::string& path, int line);
    int freeFinger() const;

    void tap(const ScenarioCommand& c);
    void touch(const ScenarioCommand& c);
    void drag(const ScenarioCommand& c);
    void slider(const ScenarioCommand& c);
    void expectValue(const ScenarioCommand& c);
    void setPref(const ScenarioCommand& c);
    void writeDump(const ScenarioCommand& c);
    void screenshot(const ScenarioCommand& c);

    AppHost& host_;
    std::string fileName_;
    bool quit_ = false;
    // Fingers the script holds down, to pick a free one for taps and drags.
    std::vector<int> fingersDown_;
    // Slider moves waiting for the next frame's input phase.
    std::vector<std::pair<engine::Ref<engine::GameObject>, float>> pendingSliders_;
    int inputHook_ = 0;
};
