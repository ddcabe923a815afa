// The recorder's hand-over: the block ring (whole blocks, in order, refused whole when full) and
// the writer task (header made true as it goes, no gap after a failed block).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/Paths.h"
#include "recording/BlockRing.h"
#include "recording/RecordingTap.h"
#include "recording/RecordingWriter.h"
#include "recording/SaveToWav.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int16_t asIs(float v) { return static_cast<int16_t>(v); }

TEST(BlockRing, BlocksComeOutWholeInOrderWithTheirRecordingAndAFullRingRefusesWhole) {
    BlockRing ring(20);  // 20 samples of room, headers included
    const float a[6] = {1, 2, 3, 4, 5, 6}, b[8] = {7, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_TRUE(ring.push(1, a, 6, asIs));   // 8 slots
    EXPECT_TRUE(ring.push(2, b, 8, asIs));   // 18 slots
    EXPECT_FALSE(ring.push(2, a, 6, asIs)) << "does not fit whole";
    EXPECT_TRUE(ring.push(2, a, 1, asIs)) << "a smaller one still does (the caller decides)";
    int16_t out[32767];
    uint16_t recording = 0;
    ASSERT_EQ(ring.pop(recording, out), 6);
    EXPECT_EQ(recording, 1);
    EXPECT_EQ(out[5], 6);
    ASSERT_EQ(ring.pop(recording, out), 8);
    EXPECT_EQ(recording, 2);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[7], 14);
    ASSERT_EQ(ring.pop(recording, out), 1);
    EXPECT_EQ(ring.pop(recording, out), 0) << "empty";
    for (int i = 0; i < 10; ++i) {  // wrapping around the end many times
        ASSERT_TRUE(ring.push(3, b, 8, asIs));
        ASSERT_EQ(ring.pop(recording, out), 8);
        EXPECT_EQ(out[3], 10);
    }
}

class RecordingWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qdj_writer_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        engine::Paths::SetDataFolder(folder.string());
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// One pass per frame; the header says what is in the file after every second of audio, so a
// recording cut short is readable up to there.
TEST_F(RecordingWriterTest, TheHeaderIsMadeTrueAfterEverySecond) {
    engine::Engine engine;
    auto tap = std::make_shared<RecordingTap>(48000, 3.0);
    auto writer = std::make_shared<RecordingWriter>(tap);
    SaveToWav::Reset();
    SaveToWav::CreateFile();
    writer->Begin(1, 48000);
    tap->Arm(1, std::nullopt, 0);
    std::vector<float> block(960, 0.25f);  // 10 ms of stereo
    for (int i = 0; i < 250; ++i) {        // 2.5 s, a pass every 20 ms
        tap->OnAudioFilterRead(block.data(), 960, 2);
        if (i % 2 == 1) {
            writer->Kick();
            engine.tasks().WaitIdle();
        }
        if (i == 99 || i == 199) {
            const auto bytes = readBytes(SaveToWav::FilePath());
            EXPECT_EQ(le32(bytes, 40), (i + 1) * 1920u) << "after " << (i + 1) / 100 << " s";
            EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
        }
    }
    const auto before = readBytes(SaveToWav::FilePath());
    EXPECT_EQ(le32(before, 40), 200 * 1920u) << "not refreshed before the next whole second";
    tap->Disarm();
    writer->Finish();
    engine.tasks().WaitIdle();
    ASSERT_TRUE(writer->finished());
    const auto bytes = readBytes(SaveToWav::FilePath());
    EXPECT_EQ(bytes.size(), 44u + 250u * 1920u);
    EXPECT_EQ(le32(bytes, 40), 250u * 1920u);
    EXPECT_FALSE(SaveToWav::IsOpen());
}

// Under a file-size limit (a full disk as the writer sees it): the block that does not fit is
// cut back, and a smaller one after it, that would fit, is not written either (no gap).
TEST_F(RecordingWriterTest, OnceABlockFailsNoLaterBlockIsWritten) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        engine::Engine engine;
        auto tap = std::make_shared<RecordingTap>(48000, 1.0);
        auto writer = std::make_shared<RecordingWriter>(tap);
        SaveToWav::Reset();
        SaveToWav::CreateFile();
        writer->Begin(7, 48000);
        tap->Arm(7, std::nullopt, 0);
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<float> big(200, 0.5f), small(10, 0.5f);  // 400 and 20 bytes
        for (int i = 0; i < 3; ++i) tap->OnAudioFilterRead(const_cast<float*>(big.data()), 200, 2);
        tap->OnAudioFilterRead(const_cast<float*>(small.data()), 10, 2);
        writer->Finish();
        engine.tasks().WaitIdle();
        const auto bytes = readBytes(SaveToWav::FilePath());
        // 44 + 2 x 400 fit under 1000 bytes; the third block does not, and the fourth would.
        const bool ok = writer->finished() && writer->failed() && writer->framesWritten() == 200 &&
                        bytes.size() == 844 && le32(bytes, 40) == 800 && le32(bytes, 4) == 836;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
