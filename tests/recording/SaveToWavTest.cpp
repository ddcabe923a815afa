// The recording file: header bytes, sample conversion, block limits and failed writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/Paths.h"
#include "recording/SaveToWav.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The offsets used below are 4 for the RIFF size, 28 for the byte rate and 40 for the data size.
// The vector must reach at least at + 4 bytes, as nothing checks the range.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

class SaveToWavTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qdj_wav_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // FilePath() lies inside this folder, so it has to be set before a test touches the file.
        engine::Paths::SetDataFolder(folder.string());
        SaveToWav::ReportFailures();  // nothing left over from another test
    }
    void TearDown() override {
        // The writer's state is static and outlives the fixture, so a file left open would leak
        // into the next test. With no file open the call does nothing, and it comes before the
        // folder is removed.
        SaveToWav::WriteHeader(48000, 2, 0);  // closes a file a test left open
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(SaveToWavTest, HeaderAfterZeroAndAThousandStereoFrames) {
    const uint8_t expected0[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 0x02, 0,
                                   4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    // The order in these tests is Reset to empty the file, CreateFile to open it, ConvertAndWrite
    // for the blocks, then WriteHeader, which fills in the sizes and closes.
    SaveToWav::Reset();
    SaveToWav::CreateFile();
    SaveToWav::WriteHeader(48000, 2, 0);
    const auto empty = readBytes(SaveToWav::FilePath());
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(0, std::memcmp(empty.data(), expected0, 44));

    SaveToWav::Reset();
    SaveToWav::CreateFile();
    const std::vector<float> block(2000, 0.25f);  // 1000 frames in two blocks
    // The count here is in single samples, so each call writes 500 stereo frames. WriteHeader
    // below takes frames instead: 2000 samples in two channels are 1000.
    EXPECT_EQ(SaveToWav::ConvertAndWrite(block.data(), 1000), 1000);
    EXPECT_EQ(SaveToWav::ConvertAndWrite(block.data(), 1000), 1000);
    SaveToWav::WriteHeader(48000, 2, 1000);
    const auto full = readBytes(SaveToWav::FilePath());
    ASSERT_EQ(full.size(), 44u + 4000u);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + 4000 - 8 = 4036.
    EXPECT_EQ(le32(full, 4), 4036u) << "RIFF size";
    EXPECT_EQ(le32(full, 28), 192000u) << "byte rate";
    EXPECT_EQ(full[32], 4) << "block align";
    EXPECT_EQ(le32(full, 40), 4000u) << "data size";
    // The 32 bytes from offset 8 to 39 lie between the two size fields, the only parts of the
    // header that depend on the length.
    EXPECT_EQ(0, std::memcmp(full.data() + 8, expected0 + 8, 32)) << "format chunk as for 0 frames";
}

TEST(SaveToWavConversion, ScalesTruncatesSaturatesAndMapsNanToZero) {
    // Since 1.0 gives 16055 and 2.0 gives 32111, the scale lies between 16055.5 and 16056. Half of
    // that is 8027 and a fraction, which is cut towards zero for both signs. 2.1 would come to
    // about 33717 and is held at 32767. The limit has to be applied before the cast, because
    // converting an out-of-range float to an integer is undefined.
    struct Case {
        float in;
        int16_t out;
    } cases[] = {
        {1.0f, 16055},   {-1.0f, -16055}, {0.5f, 8027},    {-0.5f, -8027},  {0.00006f, 0},
        {-0.00006f, 0},  {2.0f, 32111},   {2.1f, 32767},   {-2.1f, -32768}, {1e30f, 32767},
        {-1e30f, -32768}, {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768}, {std::nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveToWav::ToPcm16(c.in), c.out) << "sample " << c.in;
}

TEST_F(SaveToWavTest, SamplesGoToDiskLittleEndian) {
    SaveToWav::Reset();
    SaveToWav::CreateFile();
    const float block[] = {1.0f, -1.0f, 0.5f, -0.5f};
    EXPECT_EQ(SaveToWav::ConvertAndWrite(block, 4), 4);
    // Four samples in two channels are two frames.
    SaveToWav::WriteHeader(48000, 2, 2);
    const auto bytes = readBytes(SaveToWav::FilePath());
    const std::vector<uint8_t> data(bytes.begin() + 44, bytes.end());
    // 16055 is 0x3EB7, so B7 comes first and 3E second; -16055 is 0xC149 in two's complement and
    // is stored as 49 C1.
    EXPECT_EQ(data, (std::vector<uint8_t>{0xB7, 0x3E, 0x49, 0xC1, 0x5B, 0x1F, 0xA5, 0xE0}));
}

TEST_F(SaveToWavTest, BlocksBeyondTheBufferGoOutInChunksWithTheSameBytes) {
    std::vector<float> block(SaveToWav::KB_8 + 1);
    // A sine changes from sample to sample, so a chunk that is repeated, skipped or shifted shows
    // up in the bytes. A constant block would hide it.
    for (size_t i = 0; i < block.size(); ++i) block[i] = std::sin(0.01f * static_cast<float>(i));
    // Exactly one full buffer, one sample more, and several buffers with a remainder of 5: the
    // places where a chunk loop goes wrong by one.
    for (int count : {SaveToWav::KB_8, SaveToWav::KB_8 + 1, 3 * SaveToWav::KB_8 + 5}) {
        std::vector<float> samples(static_cast<size_t>(count));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = block[i % block.size()];
        SaveToWav::Reset();
        SaveToWav::CreateFile();
        EXPECT_EQ(SaveToWav::ConvertAndWrite(samples.data(), count), count);
        SaveToWav::WriteHeader(48000, 1, count);
        const auto bytes = readBytes(SaveToWav::FilePath());
        ASSERT_EQ(bytes.size(), 44u + 2u * static_cast<size_t>(count)) << count;
        // The comparison is gathered into one flag so that a mismatch gives a single failure, not
        // one for each of thousands of samples.
        bool same = true;
        for (size_t i = 0; i < samples.size(); ++i) {
            // The cast to unsigned makes the shift below yield the plain high byte, without sign
            // extension for negative samples.
            const auto v = static_cast<uint16_t>(SaveToWav::ToPcm16(samples[i]));
            same = same && bytes[44 + 2 * i] == (v & 0xff) && bytes[45 + 2 * i] == (v >> 8);
        }
        EXPECT_TRUE(same) << count;
    }
}

TEST_F(SaveToWavTest, WritesWithoutAnOpenFileAreCountedAndLoggedOnceEach) {
    const float block[] = {0.1f, 0.2f};
    engine::LogCapture log;
    SaveToWav::Reset();
    SaveToWav::CreateFile();
    EXPECT_EQ(SaveToWav::ConvertAndWrite(block, 0), 0) << "an empty block";
    SaveToWav::ReportFailures();
    EXPECT_FALSE(log.contains("Stream overflow")) << "an empty block is no failure";
    SaveToWav::WriteHeader(48000, 2, 0);
    SaveToWav::WriteHeader(48000, 2, 5);  // no file open: nothing
    // The header call closed the file, so both of these blocks are lost. Each one counts as a
    // failure of its own and returns 0 samples written.
    EXPECT_EQ(SaveToWav::ConvertAndWrite(block, 2), 0);
    EXPECT_EQ(SaveToWav::ConvertAndWrite(block, 2), 0);
    EXPECT_FALSE(log.contains("Stream overflow")) << "the audio side never logs";
    // The count is turned into log lines only here, one for each lost block, which is why two are
    // expected.
    SaveToWav::ReportFailures();
    int lines = 0;
    for (const auto& line : log.lines()) lines += line == "Stream overflow";
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(readBytes(SaveToWav::FilePath()).size(), 44u);
    EXPECT_EQ(le32(readBytes(SaveToWav::FilePath()), 40), 0u) << "the second header call changed nothing";
}

TEST_F(SaveToWavTest, CreateFileWithoutResetKeepsOldBytesAndCountsThem) {
    SaveToWav::Reset();
    SaveToWav::CreateFile();
    const std::vector<float> block(100, 0.5f);
    SaveToWav::ConvertAndWrite(block.data(), 100);
    SaveToWav::WriteHeader(48000, 1, 100);
    SaveToWav::CreateFile();
    SaveToWav::ConvertAndWrite(block.data(), 10);
    SaveToWav::WriteHeader(48000, 1, 10);
    const auto bytes = readBytes(SaveToWav::FilePath());
    // The second pass starts over behind the header and covers only 20 of the 200 old data bytes,
    // so the length stays 44 + 200 = 244. The RIFF size follows the file's length, 244 - 8 = 236,
    // while the data size follows the frames passed in, 10 x 2 = 20.
    EXPECT_EQ(bytes.size(), 244u);
    EXPECT_EQ(le32(bytes, 4), 236u);
    EXPECT_EQ(le32(bytes, 40), 20u);

    SaveToWav::Reset();
    EXPECT_EQ(fs::file_size(SaveToWav::FilePath()), 0u) << "Reset empties the file";
}

TEST_F(SaveToWavTest, ResetAndCreateFileReportFailures) {
    fs::create_directories(SaveToWav::FilePath());  // a folder where the file should be
    EXPECT_THROW(SaveToWav::Reset(), std::runtime_error);
    EXPECT_THROW(SaveToWav::CreateFile(), std::runtime_error);
    // A failed CreateFile must not leave the writer marked as open, or later blocks would be taken
    // as written.
    EXPECT_FALSE(SaveToWav::IsOpen());
}

// Under a file-size limit (what a full disk looks like to the writer), a block that does not
// fit is cut back to where it began: the file and the count hold whole blocks only.
TEST_F(SaveToWavTest, AShortWriteIsCutBackToTheBlocksStart) {
    // The size limit and the signal setting hold for a whole process, and a lowered hard limit
    // cannot normally be raised again. A child process takes both with it when it ends.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process at the limit. When it is ignored, the write
        // fails with an error that the code can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        SaveToWav::Reset();
        SaveToWav::CreateFile();
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<float> block(200, 0.5f);  // 400 bytes
        int written = 0;
        // The third block would end at 844 + 400 = 1244 bytes, so only 156 of its bytes fit. They
        // must be cut off again, and the block adds 0 to the count.
        for (int i = 0; i < 4; ++i) written += SaveToWav::ConvertAndWrite(block.data(), 200);
        SaveToWav::WriteHeader(48000, 2, written / 2);
        const auto bytes = readBytes(SaveToWav::FilePath());
        // 44 + 2 x 400 fit under 1000 bytes; the third and fourth blocks do not.
        const bool ok = written == 400 && bytes.size() == 844 && le32(bytes, 40) == 800 && le32(bytes, 4) == 836;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code means something only after a normal exit; a child killed by a signal is caught
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
