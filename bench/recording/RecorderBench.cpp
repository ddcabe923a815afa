// The recorder's audio-filter callback, per block of the finished mix (512 stereo frames, the
// device's block): with recording off (the visualizer feed alone) and on (plus the 16-bit
// conversion into the writer's ring; the file writes run on the writer task, off the audio
// thread, and are not timed here). The recording is restarted outside the timing every 2048
// blocks so the ring never fills.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Paths.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiFactory.h"
#include "recording/RecordingUnit.h"
#include "scenes/play/RecorderControls.h"

namespace {

constexpr int kFrames = 512;
constexpr int kRestartEvery = 2048;  // blocks: 22 s, within the ring of one recording

struct Rig {
    engine::Engine engine;
    RecordingUnit* recorder = nullptr;
    std::vector<float> block = std::vector<float>(2 * kFrames);
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qdj_recbench_" + std::to_string(::getpid()));

    Rig() {
        engine::Log::SetStderr(false);
        std::filesystem::create_directories(folder);
        engine::Paths::SetDataFolder(folder.string());
        engine.scenes().SetBuildList({{"Play",
                                       [this](engine::Scene& s) {
                                           engine::GameObject& canvas = engine::UiFactory::CreateCanvas(s, "Canvas").gameObject();
                                           recorder = &playscreen::BuildRecorderControls(canvas);
                                       },
                                       {}}});
        engine.scenes().LoadScene(0);
        engine.RunFrame(1.0 / 60);
        for (int i = 0; i < kFrames; ++i) {
            const float v = 0.5f * std::sin(0.03f * static_cast<float>(i));
            block[static_cast<size_t>(2 * i)] = v;
            block[static_cast<size_t>(2 * i + 1)] = -v;
        }
    }
    ~Rig() {
        engine.tasks().WaitIdle();  // the last conversion
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_FilterCallback(benchmark::State& state) {
    Rig rig;
    const bool recording = state.range(0) != 0;
    if (recording) rig.recorder->StartRecording();
    int blocks = 0;
    for (auto _ : state) {
        rig.recorder->OnAudioFilterRead(rig.block.data(), 2 * kFrames, 2);
        if (recording && ++blocks == kRestartEvery) {
            state.PauseTiming();
            rig.recorder->StopRecording();
            rig.engine.tasks().WaitIdle();
            rig.engine.RunFrame(1.0 / 60);
            rig.recorder->StartRecording();
            blocks = 0;
            state.ResumeTiming();
        }
    }
    if (recording) rig.recorder->StopRecording();
    // A block lasts 512 / 48000 s = 10.7 ms: the time per iteration against that is the share.
    state.SetLabel(recording ? "recording on" : "recording off");
}
BENCHMARK(BM_FilterCallback)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
