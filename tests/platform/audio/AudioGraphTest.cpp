/*
 * Checks the sound output as a whole on the shared AudioSystem: how many frames a span of time
 * renders, what the taps see and what reaches the capture file. Sources are mixed block by block,
 * the mix goes through the filter taps in turn, and the limiter after them feeds the output, so
 * the file lags behind what a tap saw. A test starts the system, adds taps and sources, moves time
 * on by hand and compares; a capture file is read only after the stop. The last two cases cover
 * starts that return false.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

using namespace engine;
using audiotest::kRate;

namespace {

class GraphTest : public ::testing::Test, public audiotest::AudioFixture {
protected:
    // The system is one shared instance, so each test has to leave it stopped. Locals of the test
    // body, such as sources and taps, are already gone when this runs.
    void TearDown() override { StopAudio(); }
};

// Numbers every block it sees and can scale it (to show the order of taps).
class NumberingTap : public AudioFilterTap {
public:
    explicit NumberingTap(std::vector<int>* order, int id, float scale = 1.0f) : order_(order), id_(id), scale_(scale) {}
    // Scales the block in place, so taps registered later receive the changed samples. The shared
    // list takes no lock, which suits blocks rendered while the test itself advances time.
    void OnAudioFilterRead(float* data, int length, int channels) override {
        order_->push_back(id_);
        lengths.push_back(length);
        lastChannels = channels;
        for (int i = 0; i < length; ++i) data[i] *= scale_;
    }
    std::vector<int> lengths;
    int lastChannels = 0;

private:
    // Not owned, and shared between taps so that their calls interleave in one list; it must
    // outlive them.
    std::vector<int>* order_;
    int id_;
    float scale_;
};

struct AdvanceCase {
    int rate;
    double step;
    int calls;
    // Expected total for all calls together: rate x step x calls, with fractions carried from one
    // call to the next.
    int64_t frames;
};
class HeadlessClock : public GraphTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(HeadlessClock, RendersExactlyTheFramesThatTimeHolds) {
    const AdvanceCase& c = GetParam();
    StartAudio(512, c.rate);
    EXPECT_EQ(AudioSettings::outputSampleRate(), c.rate);
    // Compared as a difference, because the counter belongs to the shared instance and need not
    // start at zero here.
    const int64_t before = AudioSystem::Instance().framesRendered();
    for (int i = 0; i < c.calls; ++i) Advance(c.step);
    EXPECT_EQ(AudioSystem::Instance().framesRendered() - before, c.frames);
    int64_t seen = 0;
    // Blocks may be shorter than 512 when a step does not fill one, but their sum must match the
    // counter: no frame is rendered past the tap or handed to it twice.
    for (int b : capture.blocks) {
        EXPECT_LE(b, 512);
        seen += b;
    }
    EXPECT_EQ(seen, c.frames);
}

// Where the carry matters: 1/7 s at 48000 is 6857.14 frames, and cutting each step would give
// 47999 after seven. A step of 0.0001 s is 4.8 frames, which would give 400 instead of 480 after a
// hundred.
INSTANTIATE_TEST_SUITE_P(Steps, HeadlessClock,
                         ::testing::Values(AdvanceCase{48000, 1.0 / 60, 60, 48000},
                                           AdvanceCase{44100, 1.0 / 60, 60, 44100},
                                           AdvanceCase{48000, 1.0 / 7, 7, 48000},      // carries the remainder
                                           AdvanceCase{48000, 0.0001, 100, 480},
                                           AdvanceCase{48000, 0.0, 10, 0}));

TEST_F(GraphTest, TapsSeeEveryBlockOnceInRegistrationOrder) {
    StartAudio(256);
    std::vector<int> order;
    NumberingTap first(&order, 1, 0.5f), second(&order, 2);
    // Taken out and added again at the end, since the order of registration decides what a tap
    // sees.
    AudioSystem::Instance().RemoveFilterTap(&capture);
    AudioSystem::Instance().AddFilterTap(audiotest::Borrow(first));
    AudioSystem::Instance().AddFilterTap(audiotest::Borrow(second));
    AudioSystem::Instance().AddFilterTap(audiotest::Borrow(capture));  // sees what the first one halved
    EXPECT_FALSE(AudioSystem::Instance().AddFilterTap(audiotest::Borrow(first))) << "no double registration";
    AudioSource source;
    source.setClip(audiotest::ConstantClip(kRate, 0.4f));
    source.setLoop(true);
    source.Play();
    Advance(0.1);
    const size_t blocks = capture.blocks.size();
    // Rounded up: 0.1 s is 4800 frames, which makes 18 full blocks of 256 and a last one of 192,
    // so 19.
    EXPECT_EQ(blocks, static_cast<size_t>((4800 + 255) / 256));
    ASSERT_EQ(order.size(), 2 * blocks);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i % 2 == 0 ? 1 : 2);
    EXPECT_EQ(first.lengths.front(), 2 * 256) << "length counts samples over all channels";
    EXPECT_EQ(first.lastChannels, 2);
    // 0.4 halved once by the first tap. Had the refused second registration counted, it would be
    // 0.1.
    EXPECT_FLOAT_EQ(capture.left.back(), 0.2f);

    AudioSystem::Instance().RemoveFilterTap(&first);
    order.clear();
    Advance(0.02);
    for (int id : order) EXPECT_EQ(id, 2) << "a removed tap is not called again";
    EXPECT_FLOAT_EQ(capture.left.back(), 0.4f);
    // The system only borrows the tap, and this one is a local that ends before TearDown stops the
    // audio.
    AudioSystem::Instance().RemoveFilterTap(&second);
}

TEST_F(GraphTest, HeadlessCaptureHoldsExactlyWhatTheTapsSaw) {
    // The process id keeps test processes that run side by side from writing to the same file.
    const std::filesystem::path wav = std::filesystem::temp_directory_path() / ("qdj_audio_capture_" + std::to_string(getpid()) + ".wav");
    AudioConfig config;
    config.device = AudioDeviceKind::Headless;
    config.wavPath = wav.string();
    // Started directly because the capture path has to be in the config; the capture tap is
    // therefore added by hand.
    ASSERT_TRUE(AudioSystem::Instance().Start(config));
    AudioSystem::Instance().AddFilterTap(audiotest::Borrow(capture));
    AudioSource source;
    source.setClip(audiotest::SineClip(1000, 1.0, 0.5f));
    source.setLoop(true);
    source.Play();
    for (int i = 0; i < 30; ++i) Advance(1.0 / 60);
    StopAudio();  // closes the file
    // libsndfile wants the format field to be zero when it opens such a file for reading, and
    // fills in the rest.
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, kRate);
    EXPECT_EQ(info.channels, 2);
    // 30 steps of 1/60 s are half a second, so 24000 frames.
    EXPECT_EQ(info.frames, kRate / 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<float> data(static_cast<size_t>(info.frames) * 2);
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    ASSERT_EQ(capture.left.size(), static_cast<size_t>(info.frames));
    // The file holds what leaves the limiter: the taps' mix, its look-ahead later.
    const size_t latency = static_cast<size_t>(AudioSystem::Instance().outputLatencyFrames());
    // The limiter's delay starts out empty, so the file opens with that many silent frames. It is
    // no longer than the capture, so the last frames the tap saw are missing from its end.
    for (size_t i = 0; i < latency; ++i) ASSERT_EQ(data[2 * i], 0.0f) << i;
    // Index 2 * i picks the left channel of the interleaved data. The tolerance is one step of
    // 16-bit samples plus a little for float rounding.
    for (size_t i = latency; i < capture.left.size(); ++i)
        ASSERT_NEAR(data[2 * i], capture.left[i - latency], 1.0 / 32768 + 1e-6) << i;
    std::filesystem::remove(wav);
}

TEST_F(GraphTest, PauseFreezesSourcesAndSilencesTheOutput) {
    StartAudio();
    AudioSource source;
    source.setClip(audiotest::ConstantClip(kRate, 0.3f));
    source.setLoop(true);
    source.Play();
    RenderFrames(4800);
    AudioListener::setPause(true);
    EXPECT_TRUE(AudioListener::pause());
    RenderFrames(512);  // fades out over this block
    // Read after the fade-out block, since the source may still move during it. From here on the
    // time must stand still.
    const float held = source.time();
    const size_t from = capture.left.size();
    RenderFrames(9600);
    EXPECT_FLOAT_EQ(source.time(), held);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(audiotest::Rms(capture.left, from, capture.left.size()), 0.0);
    EXPECT_EQ(capture.left.size(), from + 9600) << "taps still get every (silent) block";
    AudioListener::setPause(false);
    RenderFrames(4800);
    // 4800 frames are 0.1 s, so the source goes on from where it was held. All this stays within
    // the one-second clip, so no loop wraps the time.
    EXPECT_NEAR(source.time(), held + 0.1, 1e-6);
    EXPECT_FLOAT_EQ(capture.left.back(), 0.3f);
}

TEST_F(GraphTest, ALimiterKeepsALoudMixInsideFullScale) {
    StartAudio();
    const std::filesystem::path wav = std::filesystem::temp_directory_path() / ("qdj_audio_loud_" + std::to_string(getpid()) + ".wav");
    AudioConfig config;
    config.device = AudioDeviceKind::Headless;
    config.wavPath = wav.string();
    // This second start brings in the capture path; the file read below comes from it.
    AudioSystem::Instance().Start(config);
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < 6; ++i) {
        sources.push_back(std::make_unique<AudioSource>());
        // Six tones from 200 to 450 Hz at 0.9 each can add up to 5.4, far beyond full scale, so
        // the limiter has real work to do.
        sources.back()->setClip(audiotest::SineClip(200 + 50 * i, 1.0, 0.9f));
        sources.back()->setLoop(true);
        sources.back()->Play();
    }
    Advance(0.5);
    AudioSystem::Instance().Stop();
    SF_INFO info{};
    info.format = 0;
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> data(static_cast<size_t>(info.frames) * 2);
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    float peak = 0;
    for (float s : data) peak = std::max(peak, std::fabs(s));
    // -1 dBFS is a factor of 10^(-1/20), about 0.891. The lower bound of 0.8 is about -1.9 dBFS
    // and catches a limiter that turns down too far.
    EXPECT_LE(peak, 0.89f) << "under -1 dBFS (and -1 dBTP)";
    EXPECT_GT(peak, 0.8f) << "turned down to the ceiling, not far below";
    std::filesystem::remove(wav);
}

TEST_F(GraphTest, AMissingOutputDeviceIsReportedAndTimeStillAdvances) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    AudioConfig config;
    config.device = AudioDeviceKind::Sdl;
    EXPECT_FALSE(AudioSystem::Instance().Start(config));
    // Cleared straight after the start, so that later tests in this process can open a device
    // again.
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(AudioSystem::Instance().activeDevice(), AudioDeviceKind::None);
    bool reported = false;
    for (const std::string& line : log.lines()) reported = reported || line.find("without sound") != std::string::npos;
    EXPECT_TRUE(reported);
    AudioSource source;
    source.setClip(audiotest::ConstantClip(kRate, 0.3f));
    source.setLoop(true);
    source.Play();
    for (int i = 0; i < 30; ++i) AudioSystem::Instance().Update(1.0 / 60);
    // 30 updates make 0.5 s. A source reports the time being heard, which stands behind its play
    // head by the limiter's delay, even with no device open.
    EXPECT_NEAR(source.time(), 0.5 - audiotest::HeardLag(), 1e-6);
    EXPECT_TRUE(source.isPlaying());
}

TEST_F(GraphTest, ABadCapturePathIsReportedAndRenderingGoesOn) {
    LogCapture log;
    AudioConfig config;
    config.device = AudioDeviceKind::Headless;
    config.wavPath = "/nonexistent-folder/out.wav";
    // False here means that the capture could not be opened, not that rendering has stopped: 0.1 s
    // still yields 4800 frames below.
    EXPECT_FALSE(AudioSystem::Instance().Start(config));
    EXPECT_TRUE(log.contains("/nonexistent-folder/out.wav"));
    const int64_t before = AudioSystem::Instance().framesRendered();
    Advance(0.1);
    EXPECT_EQ(AudioSystem::Instance().framesRendered() - before, 4800);
}

}  // namespace
