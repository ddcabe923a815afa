// The MP3 conversion: what converts, what is refused, declared sizes, and the path beside the WAV.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/services/Paths.h"
#include "recording/SaveToWav.h"
#include "recording/WavToMp3.h"

namespace fs = std::filesystem;

namespace {

// Each conversion test puts a WAV file in its own folder, runs WaveToMP3 on it and judges the
// result from outside: the raw bytes read here show the first frame header or an untouched older
// file, and decode measures what a player would get. Inputs come from writeTone when the format
// matters and from SaveToWav when the declared size does. Failures arrive as exceptions of two
// unrelated kinds: invalid_argument for a format or length that is refused, runtime_error for a
// file that cannot be read or created.
std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sine tone written by libsndfile in the given format.
void writeTone(const fs::path& path, int rate, int channels, int format, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT needs a function returning void, and on failure it leaves this helper alone; the
    // calling test carries on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    // Every channel carries the same 0.4 tone, so the peak expected after decoding is the same for
    // mono and stereo.
    for (sf_count_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f * channels + c)] = 0.4f * std::sin(2 * M_PI * 440.0 * f / rate);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

// Frames and rate of a decoded MP3 (libsndfile reads MPEG through mpg123).
struct Decoded {
    sf_count_t frames = 0;
    int rate = 0;
    int channels = 0;
    double peak = 0;
};
// A file that cannot be opened gives the zero defaults, which fail the caller's comparisons.
// Frames are counted as they are read, not taken from the header, so the length is what really
// decodes.
Decoded decode(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Decoded d;
    if (!file) return d;
    d.rate = info.samplerate;
    d.channels = info.channels;
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;) {
        d.frames += n;
        for (sf_count_t i = 0; i < n * info.channels; ++i)
            d.peak = std::max(d.peak, static_cast<double>(std::fabs(block[static_cast<size_t>(i)])));
    }
    sf_close(file);
    return d;
}

class WavToMp3Test : public ::testing::Test {
protected:
    // The process id and test name keep tests running side by side out of each other's files, and
    // removing the folder first clears what an interrupted run left.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qdj_mp3_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(WavToMp3Test, StereoAndMonoConvertAtTheirLengthAndReplaceAnOldFile) {
    struct Case {
        int rate, channels, format;
    } cases[] = {{48000, 2, SF_FORMAT_PCM_16}, {44100, 2, SF_FORMAT_PCM_16}, {44100, 1, SF_FORMAT_PCM_16},
                 {48000, 2, SF_FORMAT_FLOAT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch");
        const fs::path wav = folder / "in.wav", mp3 = folder / "out.mp3";
        writeTone(wav, c.rate, c.channels, c.format, 1.0);
        std::ofstream(mp3) << "an older file that must go";
        WavToMp3::WaveToMP3(wav.string(), mp3.string(), 320);
        const auto bytes = readBytes(mp3);
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], 0xFF) << "starts with a frame (no leftovers, no tag before it)";
        // The upper half of the third header byte is the bit-rate index, and 0xE means 320 kbit/s
        // in MPEG-1 Layer III, which covers both rates used here.
        EXPECT_EQ(bytes[2] >> 4, 0xE) << "320 kbit/s";
        // 320000 bits / 8 = 40000 bytes for the second. A frame at 48000 Hz takes 960 bytes, so
        // the margin allows about three extra frames.
        EXPECT_NEAR(static_cast<double>(bytes.size()), 40000.0, 3000.0) << "a second at 320 kbit/s";
        const Decoded d = decode(mp3);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.channels, c.channels);
        // One percent is 480 frames at 48000 Hz, less than the 1152 samples of one MP3 frame, so
        // padding left in by the encoder would show.
        EXPECT_NEAR(static_cast<double>(d.frames), c.rate, c.rate * 0.01) << "the tag frame gives the exact length";
        EXPECT_NEAR(d.peak, 0.4, 0.05) << "sounds like its input";
    }
}

TEST_F(WavToMp3Test, UnsupportedFormatsAreRefusedBeforeTheMp3IsTouched) {
    // Each case is refused for its rate (96000 and 6000 Hz), its six channels or its sample format
    // (24-bit, 8-bit, double).
    struct Case {
        int rate, channels, format;
    } cases[] = {{96000, 2, SF_FORMAT_PCM_16}, {48000, 6, SF_FORMAT_PCM_16}, {48000, 2, SF_FORMAT_PCM_24},
                 {48000, 1, SF_FORMAT_PCM_U8}, {48000, 2, SF_FORMAT_DOUBLE}, {6000, 1, SF_FORMAT_PCM_16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch, " + std::to_string(c.format));
        const fs::path wav = folder / "in.wav", mp3 = folder / "out.mp3";
        writeTone(wav, c.rate, c.channels, c.format, 0.1);
        std::ofstream(mp3) << "old";
        EXPECT_THROW(WavToMp3::WaveToMP3(wav.string(), mp3.string(), 320), std::invalid_argument);
        EXPECT_EQ(readBytes(mp3), (std::vector<uint8_t>{'o', 'l', 'd'})) << "an older MP3 stays as it was";
    }
}

TEST_F(WavToMp3Test, UnreadableInputFailsBeforeTheMp3IsMade) {
    const fs::path text = folder / "notes.wav", mp3 = folder / "out.mp3";
    // At 47 bytes the text is longer than a 44-byte WAV header, so it is its content that makes it
    // unreadable, not a lack of bytes.
    std::ofstream(text) << "this is not a wave file at all, just some words";
    for (const fs::path& input : {folder / "missing.wav", text}) {
        EXPECT_THROW(WavToMp3::WaveToMP3(input.string(), mp3.string(), 320), std::runtime_error);
        EXPECT_FALSE(fs::exists(mp3));
    }
    // The input is good this time, so the error comes from the output path: its missing folders
    // are not created.
    writeTone(folder / "ok.wav", 48000, 2, SF_FORMAT_PCM_16, 0.1);
    EXPECT_THROW(WavToMp3::WaveToMP3((folder / "ok.wav").string(), (folder / "no/such/dir/x.mp3").string(), 320),
                 std::runtime_error);
}

// Recordings made by the WAV writer: converted up to the data size the header declares, and
// up to the end of the file when the header claims more than is there; one that declares no
// frames is refused (an MP3 of nothing is no file a player can open).
TEST_F(WavToMp3Test, ConvertsUpToTheDeclaredDataOrTheEndOfTheFile) {
    engine::Paths::SetDataFolder(folder.string());
    std::vector<float> block(960, 0.3f);  // 480 stereo frames
    // i / 2 gives the left and right samples of a frame the same phase. The constant the block was
    // filled with is overwritten.
    for (size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(0.05f * static_cast<float>(i / 2));
    // Each run holds 48000 frames (100 x 480) whatever its header declares: 24000 cuts the result
    // to half a second, 96000 claims two seconds but yields the one that exists, and 0 is refused.
    struct Case {
        int declaredFrames;
        double seconds;
    } cases[] = {{24000, 0.5}, {48000, 1.0}, {96000, 1.0}, {0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaredFrames);
        SaveToWav::Reset();
        SaveToWav::CreateFile();
        for (int i = 0; i < 100; ++i) SaveToWav::ConvertAndWrite(block.data(), 960);  // 1 s
        SaveToWav::WriteHeader(48000, 2, c.declaredFrames);
        const fs::path mp3 = folder / "effect.mp3";
        if (c.declaredFrames == 0) {
            EXPECT_THROW(WavToMp3::WaveToMP3(SaveToWav::FilePath(), mp3.string(), 320), std::invalid_argument);
            continue;
        }
        WavToMp3::WaveToMP3(SaveToWav::FilePath(), mp3.string(), 320);
        const Decoded d = decode(mp3);
        // 600 frames are 12.5 ms, far less than the half second between the cut and the full
        // result.
        EXPECT_NEAR(static_cast<double>(d.frames), c.seconds * 48000, 600.0);
    }
}

// Folders and base names that contain "wav" must survive, as in /home/wava and wav.wav, so a plain
// text replacement would not do. A name without an extension gets .mp3 added.
TEST(WavToMp3Path, OnlyTheExtensionChanges) {
    EXPECT_EQ(WavToMp3::Mp3PathFor("/home/wava/effect.wav"), "/home/wava/effect.mp3");
    EXPECT_EQ(WavToMp3::Mp3PathFor("/data/wav/wav.wav"), "/data/wav/wav.mp3");
    EXPECT_EQ(WavToMp3::Mp3PathFor("effect.wav"), "effect.mp3");
    EXPECT_EQ(WavToMp3::Mp3PathFor("/x/effect"), "/x/effect.mp3");
}

}  // namespace
