// One headless frame of the whole program (engine, interface, audio at the fixed step) on the
// test scenes and on the play screen.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppHost.h"
#include "app/CommandLine.h"
#include "platform/core/Log.h"

namespace {

std::unique_ptr<AppHost> makeHost(const std::string& testScene, int scene) {
    AppOptions options;
    options.headless = true;
    options.echoLog = false;
    options.testScene = testScene;
    options.scene = scene;
    options.dataDir = (std::filesystem::temp_directory_path() / "qdj-app-bench").string();
    std::string error;
    int exitCode = 0;
    auto host = AppHost::Create(options, error, exitCode);
    if (!host) engine::Log::Error("bench: " + error);
    return host;
}

void run(benchmark::State& state, const std::string& testScene, int scene) {
    auto host = makeHost(testScene, scene);
    if (!host) {
        state.SkipWithError("the program did not start");
        return;
    }
    host->RunFrames(10);  // past scene loads and first Starts
    for (auto _ : state) host->RunFrames(1);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EmptyScene(benchmark::State& state) { run(state, "empty", 0); }
void BM_Widgets(benchmark::State& state) { run(state, "widgets", 0); }
void BM_OneTone(benchmark::State& state) { run(state, "tone", 0); }
void BM_PlayScreen(benchmark::State& state) { run(state, "", 2); }
// The share service, the advertising controller with its banner and the toast overlay.
void BM_Services(benchmark::State& state) { run(state, "services", 0); }

}  // namespace

BENCHMARK(BM_EmptyScene);
BENCHMARK(BM_Widgets);
BENCHMARK(BM_OneTone);
BENCHMARK(BM_PlayScreen);
BENCHMARK(BM_Services);
