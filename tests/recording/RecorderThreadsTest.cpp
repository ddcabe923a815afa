// The recorder and the visualizer on a real device thread (SDL's dummy driver), while the main
// thread starts and stops recordings, reads the dump and re-creates the bars. Meant for the
// thread sanitizer: every hand-over between the audio thread, the writer task and the main
// thread is crossed many times.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Paths.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RuntimePermission.h"
#include "platform/ui/UiFactory.h"
#include "recording/RecordingUnit.h"
#include "visualizer/TrueVisualizer.h"
#include "visualizer/VisualizerColumn.h"

namespace fs = std::filesystem;

namespace {

// A path that can't be opened gives an empty vector, which the size check in the test catches
// before the header is read.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, since 24
// places would push it into the sign bit of an int. The caller must make sure that at + 3 lies
// inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(RecorderThreads, RecordingsAndBarsOnARealDeviceThread) {
    // Has to be set before the audio system starts, because SDL picks its driver when audio is
    // initialised.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioConfig audio;
    audio.device = engine::AudioDeviceKind::Sdl;
    audio.blockSize = 256;
    // A successful start is not enough: the active device is checked too, since without a real
    // device thread the test would prove nothing about hand-overs.
    if (!engine::AudioSystem::Instance().Start(audio) ||
        engine::AudioSystem::Instance().activeDevice() != engine::AudioDeviceKind::Sdl) {
        engine::AudioSystem::Instance().Stop();
        GTEST_SKIP() << "no SDL dummy audio driver";
    }
    // The process id keeps test processes running at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() / ("qdj_rec_threads_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    engine::Paths::SetDataFolder(folder.string());
    engine::RuntimePermission::Reset();
    // A copy of the process-wide settings, put back at the end so the granted permission does not
    // leak into other tests.
    const engine::ServiceSettings saved = engine::ServiceSettings::Current();
    engine::ServiceSettings::Current().permissionAnswer = engine::PermissionAnswer::Grant;
    engine::LogCapture log;
    int recordings = 0, converted = 0, rebuilt = 0;
    int64_t mostWritten = 0;
    {
        engine::EngineConfig config;
        config.headless = true;
        config.deterministicTasks = 0;  // the writer and the conversion really run alongside
        engine::Engine engine(config);
        RecordingUnit* recorder = nullptr;
        TrueVisualizer* visualizer = nullptr;
        // The builder runs inside LoadScene and fills the two outer pointers. They point to
        // components owned by the scene and are used just within this engine's block.
        engine.scenes().SetBuildList({{"Play",
                                       [&](engine::Scene& scene) {
                                           engine::GameObject& canvas =
                                               engine::UiFactory::CreateCanvas(scene, "Canvas").gameObject();
                                           engine::GameObject& bars = canvas.CreateChild("Visualizer");
                                           visualizer = &bars.AddComponent<TrueVisualizer>();
                                           for (int i = 0; i < 16; ++i) {
                                               engine::GameObject& bar = bars.CreateChild("Bar");
                                               bar.AddComponent<engine::Image>();
                                               bar.AddComponent<VisualizerColumn>();
                                           }
                                           recorder = &canvas.AddComponent<RecordingUnit>();
                                           recorder->recButton =
                                               &engine::UiFactory::CreateButton(canvas, "RecButton", "btn_rec_off", {0, 0}, {90, 90});
                                       },
                                       {}}});
        engine.scenes().LoadScene(0);
        engine.RunFrame(0.004);
        ASSERT_NE(recorder, nullptr);
        ASSERT_EQ(TrueVisualizer::Published(), visualizer);

        // Until enough has crossed the threads (bounded, in case something hangs).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // State from the previous pass. Comparing it with the current one turns the recorder's
        // flags into countable events.
        bool lastSaving = false, lastRecording = false;
        // Goes on until both goals are met, three conversions and ten rebuilds, or until 30 s have
        // passed; the checks at the end tell which it was.
        for (int frame = 0; (converted < 3 || rebuilt < 10) && std::chrono::steady_clock::now() < until; ++frame) {
            // Starts at multiples of 30 frames and stops 18 frames later, so a recording spans at
            // least 18 sleeps of 4 ms, about 72 ms. If saving is still going at the next multiple,
            // the start moves on to the following one.
            if (!recorder->IsRecording() && !recorder->IsSaving() && frame % 30 == 0) {
                recorder->OnRecordButtonClick();
            } else if (recorder->IsRecording() && frame % 30 == 18) {
                recorder->OnRecordButtonClick();
            }
            if (frame % 11 == 0) {
                visualizer->MainThreadInit();  // the bars made anew while blocks feed them
                ++rebuilt;
            }
            nlohmann::json dump;
            // Describe is called in each pass, so the counters are read while the audio thread and
            // the writer may be changing them.
            recorder->Describe(dump);
            visualizer->Describe(dump["visualizer"]);
            // Keeps the largest value seen, as the loop spans several recordings.
            mostWritten = std::max<int64_t>(mostWritten, dump["samplesWritten"].get<int64_t>());
            // Counts the moment when saving ends, and adds 1 only if sharing was enabled, which is
            // how a successful conversion shows.
            if (lastSaving && !recorder->IsSaving()) converted += recorder->enableShare();
            lastSaving = recorder->IsSaving();
            // Counts the change from idle to recording once, not each frame spent recording.
            recordings += recorder->IsRecording() && !lastRecording;
            lastRecording = recorder->IsRecording();
            engine.RunFrame(0.004);
            engine::AudioSystem::Instance().Update(0.004);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        // The loop may end in the middle of a recording; stopping it here lets the last WAV get
        // its final header.
        if (recorder->IsRecording()) recorder->OnRecordButtonClick();
        // Frames must keep running while waiting, because the conversion reports on the main
        // thread. The count bounds the wait at 2000 passes of at least 2 ms.
        for (int i = 0; i < 2000 && (recorder->IsSaving() || engine.tasks().pendingJobs() > 0); ++i) {
            engine.RunFrame(0.004);
            engine::AudioSystem::Instance().Update(0.004);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Catches a save that was under way when the main loop ended. One begun by the click above
        // is left out, since lastSaving is still false then.
        if (lastSaving && !recorder->IsSaving()) converted += recorder->enableShare();
        EXPECT_FALSE(recorder->IsSaving());
    }
    // Stopped after the engine's block has closed, so the recorder and the bars are destroyed
    // while the device thread is still running.
    engine::AudioSystem::Instance().Stop();
    unsetenv("SDL_AUDIODRIVER");
    engine::ServiceSettings::Current() = saved;
    engine::RuntimePermission::Reset();

    EXPECT_GE(recordings, 3);
    EXPECT_GE(converted, 3) << "recordings ended in an MP3";
    EXPECT_GE(rebuilt, 10);
    const auto bytes = readBytes((folder / "effect.wav").string());
    ASSERT_GE(bytes.size(), 44u);
    // Offset 40 holds the length of the sample data in a 44-byte WAV header, so it must equal the
    // file size less 44. An earlier recording's length left in the header would fail here.
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44) << "the last WAV's header counts every byte in it";
    EXPECT_GT(mostWritten, 4 * 1024) << "the device's blocks reached the file";
    // Searching backwards from position 0 can match just at the start of the line, so a line that
    // merely mentions an error further on passes.
    for (const auto& line : log.lines()) EXPECT_EQ(line.rfind("error:", 0), std::string::npos) << line;
    EXPECT_EQ(engine::AudioSystem::Instance().retiredCount(), 0u);
    fs::remove_all(folder);
}

}  // namespace
