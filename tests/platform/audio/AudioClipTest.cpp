/*
 * Checks how an AudioClip is built, both from files through LoadFile and from raw sample buffers
 * through FromSamples. The file tests write a small file with libsndfile, close it, load it back
 * and compare rate, length, pitch or samples with what went in. Bad input has to give a null clip,
 * and for files also a message that contains the path. The storage tests then check that a clip
 * kept as int16 or as float reads back the same values through sample().
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "AudioTestSupport.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Per process: other checkouts may run the same suite at the same time.
fs::path TempPath(const std::string& name) {
    // Tests in one process share the id, so they must differ in the name they pass.
    return fs::temp_directory_path() / ("qdj_audio_" + std::to_string(getpid()) + "_" + name);
}

// Reads through sample(), so the result does not depend on whether the clip is stored as int16 or
// float. samples() counts frames, hence the product: 2 frames in stereo give 4 interleaved values.
std::vector<float> SamplesOf(const AudioClip& clip) {
    std::vector<float> out;
    for (size_t i = 0; i < static_cast<size_t>(clip.samples() * clip.channels()); ++i) out.push_back(clip.sample(i));
    return out;
}

// Writes one second of a 1 kHz stereo sine in the given format.
void WriteSine(const fs::path& path, int format, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves only this helper, and the calling test runs on after it.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> s(static_cast<size_t>(rate) * 2);
    // Frame k fills slots 2k and 2k+1 with the same value. At 48000 Hz a period is 48 frames, so
    // frame 12 puts the peak of 0.5 into slots 24 and 25.
    for (int k = 0; k < rate; ++k) s[static_cast<size_t>(2 * k)] = s[static_cast<size_t>(2 * k + 1)] =
        0.5f * static_cast<float>(std::sin(2 * audiotest::kPi * 1000.0 * k / rate));
    sf_writef_float(f, s.data(), rate);
    // Closing completes the header and flushes the data, so it has to happen before the file is
    // loaded.
    sf_close(f);
}

struct FormatCase {
    const char* file;
    // A libsndfile container type combined with a sample encoding.
    int format;
    // The rate written to the file; the clip is loaded at 48000 Hz whatever this is.
    int rate;
};

class ClipFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ClipFormats, DecodesAndResamplesToTheOutputRate) {
    const FormatCase& c = GetParam();
    const fs::path path = TempPath(c.file);
    WriteSine(path, c.format, c.rate);
    std::string error;
    AudioClipPtr clip = AudioClip::LoadFile(path.string(), "Melody", 48000, &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->name(), "Melody");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 48000);
    // Rate conversion may round the frame count, so two frames either way are accepted. The 1e-4 s
    // allowed for the length is 4.8 frames, which covers the same rounding.
    EXPECT_NEAR(clip->samples(), 48000, 2);
    EXPECT_NEAR(clip->length(), 1.0, 1e-4);
    // The tone keeps its pitch through the resampler.
    std::vector<float> left;
    for (int k = 0; k < clip->samples(); ++k) left.push_back(clip->sample(static_cast<size_t>(2 * k)));
    // The window leaves out the first and last 0.1 s, where the ends of the tone could disturb the
    // count. Frames of a 44100 Hz file taken over unconverted would read about 1088 Hz here and
    // fail.
    EXPECT_NEAR(audiotest::ZeroCrossingHz(left, 4800, 43200), 1000.0, 0.5);
    fs::remove(path);
}

// Only b.wav already has the output rate; the other three go through the resampler. Vorbis is
// lossy, so the shared test measures pitch and does not compare samples.
INSTANTIATE_TEST_SUITE_P(Files, ClipFormats,
                         ::testing::Values(FormatCase{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100},
                                           FormatCase{"b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000},
                                           FormatCase{"c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050},
                                           FormatCase{"d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100}));

TEST(AudioClip, UnreadableFilesGiveAnErrorNamingTheFile) {
    const fs::path garbage = TempPath("garbage.wav");
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // anything loads it.
    std::ofstream(garbage) << "RIFF this is not audio at all";
    const fs::path empty = TempPath("empty.wav");
    std::ofstream(empty).close();
    for (const fs::path& path : {TempPath("missing.wav"), garbage, empty}) {
        // Declared inside the loop so that a message from the previous path cannot satisfy the
        // check for this one.
        std::string error;
        EXPECT_EQ(AudioClip::LoadFile(path.string(), "x", 48000, &error), nullptr);
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_EQ(AudioClip::LoadFile(path.string(), "x", 48000), nullptr);  // no error sink: still safe
    }
    fs::remove(garbage);
    fs::remove(empty);
}

TEST(AudioClip, FromSamplesRejectsMalformedBuffers) {
    // Three values do not divide into stereo frames.
    EXPECT_EQ(AudioClip::FromSamples("x", 2, 48000, {0.1f, 0.2f, 0.3f}), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("x", 1, 48000, {}), nullptr);
    // These three values would make one whole frame, so it is the channel count itself that is
    // refused.
    EXPECT_EQ(AudioClip::FromSamples("x", 3, 48000, {0, 0, 0}), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("x", 1, 0, {0}), nullptr);
    // Four values in two channels are two frames, and the length is counted in frames: 2 / 24000
    // s.
    AudioClipPtr ok = AudioClip::FromSamples("x", 2, 24000, {0, 0, 1, 1});
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->samples(), 2);
    EXPECT_DOUBLE_EQ(ok->length(), 2.0 / 24000);
}

TEST(AudioClip, SamplesThatAreNotNumbersBecomeSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 1e-40f is a subnormal, below the smallest normal float of about 1.2e-38, and is expected to
    // become zero along with NaN and the infinities. The ordinary values at both ends must survive
    // unchanged.
    AudioClipPtr clip = AudioClip::FromSamples("x", 1, 48000, {0.5f, nan, inf, -inf, 1e-40f, -0.25f});
    ASSERT_NE(clip, nullptr);
    const std::vector<float> expected{0.5f, 0, 0, 0, 0, -0.25f};
    // NaN never equals itself, so one left in the clip would fail this comparison too.
    EXPECT_EQ(SamplesOf(*clip), expected);

    // The same through a float WAV file, which can hold them.
    const fs::path path = TempPath("nan.wav");
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    const float samples[6] = {0.5f, nan, inf, -inf, 1e-40f, -0.25f};
    sf_writef_float(f, samples, 6);
    sf_close(f);
    // With 0 as the output rate the samples come back unresampled, which the exact comparison
    // below depends on.
    clip = AudioClip::LoadFile(path.string(), "x", 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(SamplesOf(*clip), expected);
    fs::remove(path);
}

// Headers that claim what no loop can be are refused with a message, not a failed allocation.
struct AbsurdCase {
    const char* name;
    int rate;
    int frames;
    // Text the error must contain, so that a refusal for some other reason does not pass.
    const char* says;
};

class AbsurdFiles : public ::testing::TestWithParam<AbsurdCase> {};

TEST_P(AbsurdFiles, AreRefusedWithAMessageNamingTheFile) {
    const AbsurdCase& c = GetParam();
    const fs::path path = TempPath(std::string(c.name) + ".wav");
    SF_INFO info{};
    info.samplerate = c.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // The frames are really written, so header and data agree and only the rate or the length is
    // out of bounds.
    const std::vector<short> silence(static_cast<size_t>(c.frames), 0);
    sf_writef_short(f, silence.data(), c.frames);
    sf_close(f);
    std::string error;
    EXPECT_EQ(AudioClip::LoadFile(path.string(), "x", 48000, &error), nullptr);
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    fs::remove(path);
}

// 660000 frames at 1000 Hz last 660 s, which reaches the length limit at an accepted rate.
// OneHertz would last 1000 s as well, yet the message has to name its rate. Test names may hold
// only letters, digits and underscores, so the case names must too.
INSTANTIATE_TEST_SUITE_P(Headers, AbsurdFiles,
                         ::testing::Values(AbsurdCase{"OneHertz", 1, 1000, "sample rate of 1 Hz"},
                                           AbsurdCase{"TenMegahertz", 10000000, 1000, "sample rate of 10000000 Hz"},
                                           AbsurdCase{"ElevenMinutes", 1000, 660000, "660 s"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Storage: a clip of 16-bit values is kept as int16 and reads back as the same floats; one
// sample off the 16-bit grid keeps the whole clip in floats.
struct StorageCase {
    const char* name;
    std::vector<float> samples;
    bool pcm16;
};

class ClipStorage : public ::testing::TestWithParam<StorageCase> {};

TEST_P(ClipStorage, KeepsSixteenBitClipsAsInt16AndReadsThemBackExactly) {
    const StorageCase& c = GetParam();
    AudioClipPtr clip = AudioClip::FromSamples("x", 1, 48000, c.samples);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->isPcm16(), c.pcm16);
    // Exactly one of the two data pointers is set, and it must agree with isPcm16().
    EXPECT_EQ(clip->pcm16Data() != nullptr, c.pcm16);
    EXPECT_EQ(clip->floatData() != nullptr, !c.pcm16);
    const std::vector<float> back = SamplesOf(*clip);
    ASSERT_EQ(back.size(), c.samples.size());
    // 0.0f and -0.0f compare equal, so the comparison of values below would miss a lost sign.
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(std::signbit(back[i]), std::signbit(c.samples[i])) << i;
    EXPECT_EQ(back, c.samples);
}

// One 16-bit step. It is a power of two, so whole multiples of it within the int16 range are exact
// floats.
const float kLsb = 1.0f / 32768;

// The int16 range is -32768 to 32767 steps, so -1.0 fits while 1.0, at 32768 steps, is one too
// many. 0.25 is step 8192, and a third of a step more falls between two grid points.
INSTANTIATE_TEST_SUITE_P(
    Samples, ClipStorage,
    ::testing::Values(StorageCase{"SixteenBitGrid", {0, kLsb, -kLsb, 0.5f, -1.0f, 32767 * kLsb, -12345 * kLsb}, true},
                      StorageCase{"FullScaleIsBeyondTheGrid", {0, 0.5f, 1.0f}, false},
                      StorageCase{"BelowTheLeastStep", {0, 0.5f, 0.5f * kLsb}, false},
                      StorageCase{"BetweenGridPoints", {0, 0.25f + kLsb / 3, 0.5f}, false},
                      StorageCase{"Silence", {0, 0, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The reference is the file as libsndfile decodes it to floats. At the file's own rate the clip
// must match that exactly, although it holds int16.
TEST(AudioClip, SixteenBitFilesAtTheOutputRateLoadAsInt16) {
    const fs::path path = TempPath("pcm16.wav");
    WriteSine(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000);
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> decoded(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, decoded.data(), info.frames);
    sf_close(f);
    AudioClipPtr clip = AudioClip::LoadFile(path.string(), "x", 48000);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->isPcm16());
    EXPECT_EQ(SamplesOf(*clip), decoded);
    // Resampled, the same file is no longer on the grid.
    AudioClipPtr resampled = AudioClip::LoadFile(path.string(), "x", 44100);
    ASSERT_NE(resampled, nullptr);
    EXPECT_FALSE(resampled->isPcm16());
    fs::remove(path);
}

}  // namespace
