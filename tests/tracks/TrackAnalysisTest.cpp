// A person's own files: decoded to 16-bit clips at the output rate, their beat found, the bad
// ones refused with the right reason. The fixtures are made here: beats written as WAV, then
// turned into FLAC and Ogg with sox and into MP3 with lame, as a person's files would be.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tracks/BeatAnalysis.h"
#include "tracks/TrackDecoder.h"
#include "tracks/WaveformOverview.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFileRate = 44100;  // not the output rate: every track is resampled
constexpr int kOutputRate = 48000;

std::string folder() {
    // The path is worked out and the folder made on the first call, and later calls return the
    // same string. The process id in the name keeps test processes that run at the same time out
    // of each other's files.
    static const std::string path = [] {
        fs::path p = fs::temp_directory_path() / ("qdj-tracks-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p.string();
    }();
    return path;
}

// True only when the command exits with 0, so a tool that is not installed counts as a failure
// too. The command goes through the shell, which is why callers put paths in single quotes.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A beat: a kick (a falling 60 Hz sine) on every beat, a hat on the off-beats and a held chord
// under it all, from `firstBeat` seconds on; `clicksOnly` leaves only a click on every beat.
std::vector<float> beatTrack(double bpm, double firstBeat, double seconds, bool clicksOnly) {
    const size_t frames = static_cast<size_t>(seconds * kFileRate);
    std::vector<float> out(frames * 2, 0.0f);
    const double period = 60.0 / bpm;
    uint32_t noise = 12345;
    // Steps of half a period visit beats and off-beats in turn. At 174 BPM a step is 0.172 s,
    // still longer than the 0.15 s a sound may last, so neighbouring hits do not overlap.
    for (double beat = firstBeat; beat < seconds; beat += period / 2) {
        // At 120 BPM the remainder is about 0 on a beat and 0.25 between beats, against a limit of
        // 0.125. The 1e-9 absorbs rounding from the repeated addition: a beat landing a hair early
        // would otherwise give a remainder near 0.5 and become a hat.
        const bool onBeat = std::fmod(beat - firstBeat + 1e-9, period) < period / 4;
        const size_t at = static_cast<size_t>(std::lround(beat * kFileRate));
        for (size_t i = 0; i < static_cast<size_t>(0.15 * kFileRate) && at + i < frames; ++i) {
            const double t = static_cast<double>(i) / kFileRate;
            double v = 0;
            if (clicksOnly) {
                // A click falls in a straight line from 0.8 to nothing within 48 frames, about 1.1
                // ms.
                if (onBeat && i < 48) v = 0.8 * (1 - static_cast<double>(i) / 48);
            } else if (onBeat) {
                v = 0.7 * std::exp(-t * 25) * std::sin(2 * M_PI * (60 + 80 * std::exp(-t * 40)) * t);
            } else if (i < 0.03 * kFileRate) {
                // Unsigned overflow wraps, which the generator relies on. Dividing by 2^31 and
                // subtracting 1 maps the value to -1 up to 1, and the fixed seed makes the same
                // track on each call.
                noise = noise * 1664525u + 1013904223u;
                v = 0.2 * std::exp(-t * 150) * (static_cast<double>(noise) / 2147483648.0 - 1);
            }
            out[(at + i) * 2] += static_cast<float>(v);
            out[(at + i) * 2 + 1] += static_cast<float>(v);
        }
    }
    // The two sines add at most 0.1 to the kick's 0.7, so the sum stays below full scale and is
    // not clipped when written as 16-bit.
    if (!clicksOnly)
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kFileRate;
            const float pad = static_cast<float>(0.05 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t)));
            out[i * 2] += pad;
            out[i * 2 + 1] += pad;
        }
    return out;
}

std::string writeWav(const std::string& name, const std::vector<float>& stereo) {
    const std::string path = folder() + "/" + name + ".wav";
    SF_INFO info{};
    info.samplerate = kFileRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. After a
    // failed open the path is still returned, and the caller's decode then fails as well.
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file) {
        // The count is in frames, not samples, hence half the size of the interleaved vector.
        sf_writef_float(file, stereo.data(), static_cast<sf_count_t>(stereo.size() / 2));
        sf_close(file);
    }
    return path;
}

// The same sound as the given kind of file ("wav", "flac", "ogg", "mp3").
std::string asFile(const std::string& wav, const std::string& kind) {
    if (kind == "wav") return wav;
    const std::string out = wav.substr(0, wav.size() - 4) + "." + kind;
    // Cases that share a WAV and a kind reuse the converted file.
    if (fs::exists(out)) return out;
    const bool made = kind == "mp3" ? run("lame --quiet -b 192 '" + wav + "' '" + out + "'")
                                    : run("sox '" + wav + "' '" + out + "'");
    EXPECT_TRUE(made) << "cannot make " << out;
    return out;
}

struct BeatCase {
    double bpm;
    double firstBeat;
    bool clicksOnly;
    const char* kind;
};

class TrackBeat : public testing::TestWithParam<BeatCase> {};

TEST_P(TrackBeat, TempoAndFirstBeatAreFound) {
    const BeatCase c = GetParam();
    // The name holds the tempo and the sound but not the first beat, and an existing WAV is
    // reused. Cases with the same tempo and sound must therefore share their first beat, as the
    // two at 128 with 0.30 do.
    const std::string name = std::string(c.clicksOnly ? "clicks" : "mix") + std::to_string(int(c.bpm));
    const std::string wav = fs::exists(folder() + "/" + name + ".wav")
                                ? folder() + "/" + name + ".wav"
                                : writeWav(name, beatTrack(c.bpm, c.firstBeat, 30, c.clicksOnly));
    const std::string path = asFile(wav, c.kind);
    std::atomic<float> progress{0};
    const DecodedTrack track = TrackDecoder::Decode(path, kOutputRate, &progress);
    // ASSERT, since a refused track has a null clip and the lines below dereference it.
    ASSERT_EQ(track.problem, TrackProblem::None) << track.detail;
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_TRUE(track.clip->isPcm16()) << "a track is kept as 16-bit";
    EXPECT_EQ(track.clip->frequency(), kOutputRate);
    // The tolerance leaves room for the padding that lossy encoders add at the ends.
    EXPECT_NEAR(track.clip->length(), 30.0, 0.06) << c.kind;

    const BeatGrid grid = BeatAnalysis::Analyse(*track.clip);
    ASSERT_TRUE(grid.steady) << path;
    EXPECT_NEAR(grid.bpm, c.bpm, 0.5) << path;
    const double period = 60.0 / c.bpm;
    // The grid may start on another beat of the track, so only the offset within one period
    // counts. Ten periods are added because fmod keeps the sign of its argument. At 100 BPM, a
    // beat found at 0.365 for 0.37 gives 5.995, then 0.595, and the next line folds that to
    // -0.005.
    double offBy = std::fmod(grid.firstBeatSeconds - c.firstBeat + 10 * period, period);
    if (offBy > period / 2) offBy -= period;
    EXPECT_LT(std::fabs(offBy), 0.010) << path << ": first beat at " << grid.firstBeatSeconds << " s";
    std::printf("%-14s %-4s bpm %.2f, first beat %.1f ms off, %d beats on the grid\n", name.c_str(), c.kind, grid.bpm,
                offBy * 1000, grid.beatsOnGrid);
}

INSTANTIATE_TEST_SUITE_P(Files, TrackBeat,
                         testing::Values(BeatCase{100, 0.37, true, "wav"}, BeatCase{128, 0.21, true, "flac"},
                                         BeatCase{174, 0.05, true, "ogg"}, BeatCase{100, 0.52, false, "mp3"},
                                         BeatCase{128, 0.30, false, "ogg"}, BeatCase{174, 0.11, false, "flac"},
                                         BeatCase{128, 0.30, false, "mp3"}, BeatCase{174, 0.11, false, "mp3"}));

TEST(TrackBeatGrid, ScatteredBeatsAreNoSteadyBeat) {
    std::vector<double> beats;
    double t = 0.1;
    uint32_t r = 7;
    for (int i = 0; i < 40; ++i) {
        r = r * 1664525u + 1013904223u;
        // Gaps are spread evenly from 0.25 to 0.75 s, that is from 240 down to 80 BPM, so no
        // single period fits them.
        t += 0.25 + 0.5 * (r >> 8) / 16777216.0;
        beats.push_back(t);
    }
    EXPECT_FALSE(BeatAnalysis::FitGrid(beats).steady);
}

TEST(TrackBeatGrid, HalfTimeAndDoubleTimeFoldIntoTheDjRange) {
    for (double trackedBpm : {64.0, 87.0, 200.0, 348.0}) {
        std::vector<double> beats;
        // The beats are exactly even, 0.9375 s apart at 64 BPM, so only the folding of the tempo
        // is tested.
        for (int i = 0; i < 40; ++i) beats.push_back(0.2 + i * 60.0 / trackedBpm);
        const BeatGrid grid = BeatAnalysis::FitGrid(beats);
        ASSERT_TRUE(grid.steady) << trackedBpm;
        EXPECT_GE(grid.bpm, BeatGrid::kMinBpm) << trackedBpm;
        EXPECT_LT(grid.bpm, BeatGrid::kMaxBpm) << trackedBpm;
    }
}

TEST(TrackBeatGrid, NoiseWithoutABeatSaysSo) {
    std::vector<float> noise(static_cast<size_t>(20 * kFileRate) * 2);
    uint32_t r = 99;
    for (float& v : noise) {
        r = r * 1664525u + 1013904223u;
        // The top 24 bits give -1 up to 1, scaled to 0.3. Left and right draw separate values.
        v = 0.3f * (static_cast<float>(r >> 8) / 8388608.0f - 1.0f);
    }
    const DecodedTrack track = TrackDecoder::Decode(writeWav("noise", noise), kOutputRate);
    // Having no beat is not a decoding problem: the track loads, and only its grid is unsteady.
    ASSERT_EQ(track.problem, TrackProblem::None) << track.detail;
    EXPECT_FALSE(BeatAnalysis::Analyse(*track.clip).steady);
}

// Files a person may have that cannot be a track: each is refused with its own reason.
TEST(TrackFiles, BadFilesAreRefusedWithTheirReason) {
    const std::string wav = writeWav("short", beatTrack(120, 0.1, 12, false));
    const std::string mp3 = asFile(wav, "mp3");
    const std::string truncated = folder() + "/truncated.mp3";
    {
        std::ifstream in(mp3, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is decoded.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    // A WAV whose header gives 0 Hz.
    const std::string lying = folder() + "/lying.wav";
    {
        std::ifstream in(wav, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Offset 24 is the 12-byte RIFF header, the 8-byte chunk header, then 2 bytes each for
        // format and channels.
        for (int i = 24; i < 28; ++i) bytes[static_cast<size_t>(i)] = 0;  // the fmt chunk's sample rate
        std::ofstream(lying, std::ios::binary) << bytes;
    }
    const std::string text = folder() + "/notes.mp3";
    std::ofstream(text) << "not music\n";
    const std::string tooLong = folder() + "/long.flac";
    // 960 s of silence, 16 minutes; the low rate and single channel keep it quick to make.
    ASSERT_TRUE(run("sox -n -r 8000 -c 1 '" + tooLong + "' trim 0 960"));

    const struct {
        std::string path;
        TrackProblem expected;
    } cases[] = {
        {truncated, TrackProblem::Damaged},
        {lying, TrackProblem::Damaged},
        {text, TrackProblem::Unreadable},
        {folder() + "/missing.flac", TrackProblem::Unreadable},
        {tooLong, TrackProblem::TooLong},
    };
    for (const auto& c : cases) {
        const DecodedTrack track = TrackDecoder::Decode(c.path, kOutputRate);
        EXPECT_EQ(track.problem, c.expected) << c.path << ": " << track.detail;
        EXPECT_EQ(track.clip, nullptr) << c.path;
        // The path must appear in the detail whatever the reason for refusal.
        EXPECT_NE(track.detail.find(c.path), std::string::npos) << "the detail names the file: " << track.detail;
    }
}

TEST(TrackFiles, CancelledDecodeStops) {
    const std::string wav = writeWav("cancel", beatTrack(120, 0.1, 5, true));
    engine::CancellationFlag cancel;
    // Set before decoding starts, so the result does not depend on timing.
    cancel.Cancel();
    EXPECT_EQ(TrackDecoder::Decode(wav, kOutputRate, nullptr, &cancel).problem, TrackProblem::Cancelled);
}

TEST(TrackOverview, PeaksFollowTheTrack) {
    // 1 s of a loud tone, 1 s of silence, 1 s at a quarter of the level.
    std::vector<int16_t> pcm(static_cast<size_t>(3 * kOutputRate));
    for (size_t i = 0; i < pcm.size(); ++i) {
        // The middle second is exactly zero, which lets its peak be compared for equality below.
        const double level = i < size_t(kOutputRate) ? 0.8 : i < size_t(2 * kOutputRate) ? 0.0 : 0.2;
        pcm[i] = static_cast<int16_t>(32767 * level * std::sin(2 * M_PI * 441 * static_cast<double>(i) / kOutputRate));
    }
    const auto clip = engine::AudioClip::FromPcm16("three", 1, kOutputRate, std::move(pcm));
    // Thirty peaks over 3 s cover 0.1 s each. Indexes 5, 15 and 25 lie in the middle of their
    // seconds, away from the level changes, and each span holds about 44 periods of the tone, so
    // it contains full crests.
    const std::vector<float> peaks = WaveformOverview::Peaks(*clip, 30);
    ASSERT_EQ(peaks.size(), 30u);
    EXPECT_NEAR(peaks[5], 0.8f, 0.01f);
    EXPECT_EQ(peaks[15], 0.0f);
    EXPECT_NEAR(peaks[25], 0.2f, 0.01f);
}

}  // namespace
