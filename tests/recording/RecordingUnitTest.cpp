// The recorder on the headless engine: the permission question, re-entry, failures that must
// leave the app working, a scene unloaded mid-recording, and the 30-second limit's clock.
// The test plays the audio thread itself by calling the filter callback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "audio/AudioManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Paths.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PermissionDialog.h"
#include "platform/ui/RuntimePermission.h"
#include "platform/ui/UiFactory.h"
#include "recording/RecordingTimeView.h"
#include "recording/RecordingUnit.h"
#include "recording/SaveToWav.h"
#include "recording/ToastMessage.h"

namespace fs = std::filesystem;
using engine::Engine;

namespace {

// Lowest byte first: 00 EE 02 00 reads as 0xEE00 + 2 * 65536 = 60928 + 131072 = 192000, the length
// expected for one second of stereo.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordingUnitTest : public ::testing::Test {
protected:
    // The data folder and the permission answer are in place before the scene loads, so the
    // recorder never sees the real ones. The folder name holds the process id and the test name,
    // which keeps parallel runs apart.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qdj_rec_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        engine::Paths::SetDataFolder(folder.string());
        engine::RuntimePermission::Reset();
        // Saved before the answer is overridden; TearDown puts it back for tests that run later in
        // the same process.
        savedSettings = engine::ServiceSettings::Current();
        engine::ServiceSettings::Current().permissionAnswer = engine::PermissionAnswer::Grant;
        // Scene 1 is empty, so loading it destroys the recorder and builds no new one.
        engine.scenes().SetBuildList({{"Play", [this](engine::Scene& s) { build(s); }, {}}, {"Other", [](engine::Scene&) {}, {}}});
        engine.scenes().LoadScene(0);
        frame();
    }
    void TearDown() override {
        engine::ServiceSettings::Current() = savedSettings;
        engine::RuntimePermission::Reset();
        fs::remove_all(folder);
    }
    // Runs again at each load of scene 0 and points rec, share and recorder at the new objects.
    // After a load of scene 1 those pointers are stale, and tests must go through static calls
    // instead.
    void build(engine::Scene& scene) {
        engine::GameObject& canvas = engine::UiFactory::CreateCanvas(scene, "Canvas").gameObject();
        rec = &engine::UiFactory::CreateButton(canvas, "RecButton", "btn_rec_off", {0, 0}, {90, 90});
        share = &engine::UiFactory::CreateButton(canvas, "ShareButton", "btn_share", {100, 0}, {90, 90});
        recorder = &canvas.AddComponent<RecordingUnit>();
        recorder->recButton = rec;
        recorder->shareButton = share;
        recorder->recImage = rec->GetComponent<engine::Image>();
        recorder->spriteRecOff = "btn_rec_off";
        recorder->spriteRecOn = "btn_rec_on";
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.RunFrame(1.0 / 60);
    }
    // One block of the mix, as the audio thread hands it over: 480 stereo frames.
    void block(float value = 0.25f) {
        // 960 floats are 480 frames of two channels. In the file each sample takes 2 bytes, so one
        // block adds 1920 bytes.
        std::vector<float> data(960, value);
        recorder->OnAudioFilterRead(data.data(), 960, 2);
    }
    bool temporaryMute() { return AudioManager::Instance().TemporarySoundMute(); }
    // The writer task started outside a frame (these tests play the audio thread between
    // frames) is done.
    void written() { engine.tasks().WaitIdle(); }

    Engine engine;
    engine::ServiceSettings savedSettings;
    fs::path folder;
    engine::Button* rec = nullptr;
    engine::Button* share = nullptr;
    RecordingUnit* recorder = nullptr;
};

TEST_F(RecordingUnitTest, OneSecondOfStereoIsCountedAndDeclaredInWholeFrames) {
    recorder->OnRecordButtonClick();
    frame();  // the grant arrives on the main thread and repeats the click
    ASSERT_TRUE(recorder->IsRecording());
    EXPECT_TRUE(temporaryMute()) << "interface sounds stay out of the recording";
    // 100 blocks of 960 samples make 96000, and at 2 bytes each the 192000 bytes checked below.
    for (int i = 0; i < 100; ++i) block();
    EXPECT_EQ(recorder->samplesCounter(), 96000);
    recorder->OnRecordButtonClick();
    EXPECT_TRUE(recorder->IsSaving());
    EXPECT_FALSE(temporaryMute());
    EXPECT_FALSE(rec->gameObject().activeSelf()) << "hidden while saving";
    block();  // after the stop: dropped, not written
    written();
    const auto bytes = readBytes(RecordingUnit::WavPath());
    // 44 bytes of header plus the samples. The block sent after the stop would show up here as
    // 1920 bytes too many.
    EXPECT_EQ(bytes.size(), 44u + 192000u);
    EXPECT_EQ(le32(bytes, 40), 192000u);
    frame(2);  // the conversion starts, then reports
    EXPECT_FALSE(recorder->IsSaving());
    EXPECT_TRUE(recorder->enableShare());
    EXPECT_TRUE(share->gameObject().activeSelf());
    // Back to zero once saving is over, so the next recording starts its count afresh.
    EXPECT_EQ(recorder->samplesCounter(), 0);
    EXPECT_TRUE(fs::exists(RecordingUnit::Mp3Path()));
}

TEST_F(RecordingUnitTest, AskingShowsTheDialogOnceAndAGrantStartsWithoutASecondTap) {
    engine::ServiceSettings::Current().permissionAnswer = engine::PermissionAnswer::Ask;
    recorder->OnRecordButtonClick();
    recorder->OnRecordButtonClick();  // a second tap while the question is open
    frame();
    // An ASSERT, because the pointer is used a few lines further down.
    ASSERT_NE(engine::PermissionDialog::Find(), nullptr);
    EXPECT_FALSE(recorder->IsRecording());
    engine::PermissionDialog::Find()->Choose(false);  // Deny: no recording, a toast says why
    frame(2);
    EXPECT_FALSE(recorder->IsRecording());
    EXPECT_EQ(engine::PermissionDialog::Find(), nullptr);
    nlohmann::json dump;
    recorder->Describe(dump);
    EXPECT_EQ(dump["lastToast"], "permission_denied");

    recorder->OnRecordButtonClick();  // a denial is not remembered: it asks again
    frame();
    ASSERT_NE(engine::PermissionDialog::Find(), nullptr);
    // Presses the real Allow button found in the scene, where the denial above called Choose
    // directly, so the button's wiring is covered as well.
    engine.scenes().activeScene()->Find("PermissionDialog")->Find("Allow")->GetComponent<engine::Button>()->Press();
    frame(2);
    EXPECT_TRUE(recorder->IsRecording()) << "the grant repeats the click";
    recorder->OnRecordButtonClick();  // the grant is remembered: this stops at once
    EXPECT_FALSE(recorder->IsRecording());
}

TEST_F(RecordingUnitTest, RecordRequestsWhileSavingAreIgnored) {
    recorder->OnRecordButtonClick();
    frame();
    for (int i = 0; i < 10; ++i) block();
    recorder->StopRecording();
    // The writer must be done before the file is read, or the saved bytes might be just part of it
    // and the comparison below would fail for the wrong reason.
    written();
    const auto saved = readBytes(RecordingUnit::WavPath());
    // Both ways in are tried, the click and the direct call, since either could open the file
    // again while it is being converted.
    recorder->OnRecordButtonClick();  // a quick second tap, or a late grant
    recorder->StartRecording();
    EXPECT_FALSE(recorder->IsRecording());
    EXPECT_EQ(readBytes(RecordingUnit::WavPath()), saved) << "the file under the converter is untouched";
    frame(2);
    EXPECT_TRUE(recorder->enableShare());
}

TEST_F(RecordingUnitTest, ANewScreensRecorderWaitsForTheLastScreensConversion) {
    recorder->OnRecordButtonClick();
    frame();
    for (int i = 0; i < 10; ++i) block();
    recorder->StopRecording();  // converting now
    engine.scenes().LoadScene(1);  // the person leaves and comes straight back
    // This builds a second recorder and destroys the first, so the refusal below can't rest on a
    // field of the old one; that a conversion is running has to be known outside the component.
    engine.scenes().LoadScene(0);
    recorder->StartRecording();
    EXPECT_FALSE(recorder->IsRecording()) << "effect.wav is still being read";
    // Both steps are needed: the worker finishes the conversion, then a frame delivers its report
    // and lets the next recording start.
    engine.tasks().WaitIdle();
    frame();  // the old conversion reports (to nobody)
    recorder->StartRecording();
    EXPECT_TRUE(recorder->IsRecording());
}

TEST_F(RecordingUnitTest, AFileThatCannotBeMadeEndsInSaveErrorAndTheAppKeepsWorking) {
    // Opening a folder for writing fails whatever rights the user has, so this works even when the
    // tests run as root.
    fs::create_directories(RecordingUnit::WavPath());  // a folder where the file should be
    recorder->OnRecordButtonClick();
    frame();
    EXPECT_FALSE(recorder->IsRecording());
    EXPECT_FALSE(recorder->IsSaving());
    EXPECT_FALSE(temporaryMute()) << "sounds are given back";
    // The toast is checked twice, as the text shown to the person here and as the key in the dump
    // below.
    EXPECT_EQ(ToastMessage::Instance().toastString(), "Couldn't save your mix. Please try again.")
        << "the person is told";
    nlohmann::json dump;
    recorder->Describe(dump);
    EXPECT_EQ(dump["lastToast"], "save_error");

    fs::remove_all(RecordingUnit::WavPath());
    // No frame is needed this time: the permission was granted before, so the click starts the
    // recording at once.
    recorder->OnRecordButtonClick();
    EXPECT_TRUE(recorder->IsRecording());
}

TEST_F(RecordingUnitTest, LeavingTheSceneMidRecordingLeavesAValidFileAndTheSoundsOn) {
    recorder->OnRecordButtonClick();
    frame();
    for (int i = 0; i < 5; ++i) block();
    // Nobody clicks stop; destroying the recorder with its scene has to end the recording and give
    // the sounds back.
    engine.scenes().LoadScene(1);
    frame();
    written();
    EXPECT_EQ(RecordingUnit::Instance(), nullptr);
    EXPECT_FALSE(temporaryMute());
    const auto bytes = readBytes(RecordingUnit::WavPath());
    EXPECT_EQ(bytes.size(), 44u + 5u * 1920u);
    // Five blocks of 1920 bytes make 9600. The header must hold that number even though the
    // recording was cut off, or players would misjudge the length.
    EXPECT_EQ(le32(bytes, 40), 5u * 1920u);
    EXPECT_FALSE(fs::exists(RecordingUnit::Mp3Path())) << "nothing converted";
    EXPECT_FALSE(SaveToWav::IsOpen());
}

TEST_F(RecordingUnitTest, ThirtySecondsAreCountedOnTheUnscaledEngineClock) {
    engine.clock().setTimeScale(0);  // paused game time must not hold the limit back
    recorder->OnRecordButtonClick();
    frame();
    ASSERT_TRUE(recorder->IsRecording());
    // 30 s at 60 frames a second are 1800 frames. 1798 stay just under the limit and three more
    // reach 1801, which leaves room for rounding in the sum of 1/60 steps.
    frame(30 * 60 - 2);
    EXPECT_TRUE(recorder->IsRecording());
    frame(3);
    EXPECT_FALSE(recorder->IsRecording());
}

}  // namespace

// Seconds are cut, not rounded, so 29.99 shows 0:29. Values past the limit show the limit, while
// negative, NaN and infinite ones show 0:00; infinity is thus treated as invalid, not as very
// late.
TEST(RecordingTimeView, ShowsWholeSecondsNeverPastTheLimit) {
    struct Case {
        double elapsed, limit;
        const char* text;
    };
    const Case cases[] = {
        {0, 30, "0:00 / 0:30"},    {0.99, 30, "0:00 / 0:30"}, {29.99, 30, "0:29 / 0:30"},
        {31, 30, "0:30 / 0:30"},   {65, 90, "1:05 / 1:30"},   {-1, 30, "0:00 / 0:30"},
        {NAN, 30, "0:00 / 0:30"},  {INFINITY, 30, "0:00 / 0:30"},
    };
    // The elapsed value is added to the message, so a failure shows which row it came from.
    for (const Case& c : cases) EXPECT_EQ(RecordingTimeView::Format(c.elapsed, c.limit), c.text) << c.elapsed;
}
