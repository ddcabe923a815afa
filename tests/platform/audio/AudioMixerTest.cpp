#include <gtest/gtest.h>

#include <algorithm>
#include <complex>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"

using namespace engine;
using audiotest::kPi;
using audiotest::kRate;

namespace {

class MixerTest : public ::testing::Test, public audiotest::AudioFixture {
protected:
    void SetUp() override {
        mixer = Mixer("Deck");  // parameters first, so the start takes them without a glide
        StartAudio();
        source.setOutputAudioMixerGroup(mixer);
        source.setLoop(true);
    }
    void TearDown() override { StopAudio(); }

    // RMS per 5 ms window of the left channel in [from, to).
    std::vector<double> Envelope(size_t from, size_t to) const {
        std::vector<double> env;
        for (size_t i = from; i + 240 <= to; i += 240) env.push_back(audiotest::Rms(capture.left, i, i + 240));
        return env;
    }

    AudioMixer* mixer = nullptr;
    AudioSource source;
};

TEST_F(MixerTest, ParametersAreSetAndReadByName) {
    const struct {
        const char* name;
        float defaultValue;
    } defaults[] = {{"Tempo", 1}, {"Pitch", 1}, {"HS", 10}, {"LS", 22000}, {"Reverb", -10000}};
    AudioMixer* fresh = AudioSystem::Instance().CreateMixer("Fresh");
    for (const auto& d : defaults) {
        float value = -1;
        EXPECT_TRUE(fresh->GetFloat(d.name, value));
        EXPECT_EQ(value, d.defaultValue) << d.name;
    }
    EXPECT_EQ(AudioSystem::Instance().CreateMixer("Fresh"), fresh);
    EXPECT_EQ(AudioSystem::Instance().FindMixer("Fresh"), fresh);
    EXPECT_EQ(AudioSystem::Instance().FindMixer("Nope"), nullptr);

    EXPECT_TRUE(fresh->SetFloat("LS", 1000));
    float value = 0;
    EXPECT_TRUE(fresh->GetFloat("LS", value));
    EXPECT_EQ(value, 1000);
    EXPECT_FALSE(fresh->SetFloat("Volume", 3));
    EXPECT_FALSE(fresh->GetFloat("Volume", value));
    EXPECT_EQ(value, 1000) << "an unknown name leaves the output alone";
    EXPECT_FALSE(fresh->SetFloat("LS", std::nanf("")));
    EXPECT_TRUE(fresh->GetFloat("LS", value));
    EXPECT_EQ(value, 1000);
    EXPECT_TRUE(fresh->SetFloat("Reverb", -20000));
    EXPECT_TRUE(fresh->GetFloat("Reverb", value));
    EXPECT_EQ(value, -10000);
    fresh->SetFloat("LS", 22000);
    fresh->SetFloat("Reverb", -10000);
}

TEST_F(MixerTest, NeutralGroupPassesAudioUntouchedAndAtOnce) {
    std::vector<float> impulse(kRate, 0.0f);
    impulse[1000] = 0.5f;
    source.setClip(AudioClip::FromSamples("click", 1, kRate, impulse));
    source.setLoop(false);
    source.Play();
    const size_t start = capture.left.size();
    RenderFrames(2048);
    for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(capture.left[start + i], i == 1000 ? 0.5f : 0.0f) << i;
}

struct FilterCase {
    const char* parameter;
    float cutoff;
    double toneHz;
};

class Filters : public MixerTest, public ::testing::WithParamInterface<FilterCase> {};

// Digital Butterworth (bilinear, pre-warped) magnitude: a 12 dB/octave slope beyond the cut-off.
double ButterworthDb(bool highPass, double cutoff, double f) {
    const double wf = std::tan(kPi * f / kRate), wc = std::tan(kPi * cutoff / kRate);
    const double ratio = highPass ? wc / wf : wf / wc;
    return -10.0 * std::log10(1.0 + std::pow(ratio, 4));
}

TEST_P(Filters, AttenuateAsA12DbPerOctaveFilter) {
    const FilterCase& c = GetParam();
    const bool highPass = std::string(c.parameter) == "HS";
    ASSERT_TRUE(mixer->SetFloat(c.parameter, c.cutoff));
    source.setClip(audiotest::SineClip(c.toneHz, 1.0, 0.5f));
    source.Play();
    RenderFrames(kRate / 2);  // let the cut-off glide in and the filter settle
    const size_t from = capture.left.size();
    RenderFrames(kRate / 4);
    const double gainDb = audiotest::Db(audiotest::Rms(capture.left, from, capture.left.size()) / (0.5 / std::sqrt(2.0)));
    const double expected = ButterworthDb(highPass, c.cutoff, c.toneHz);
    EXPECT_NEAR(gainDb, expected, 1.0) << c.parameter << " " << c.cutoff << " Hz on " << c.toneHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Slopes, Filters,
                         ::testing::Values(FilterCase{"HS", 3010, 100},     // about -59 dB
                                           FilterCase{"HS", 3010, 10000},   // passes
                                           FilterCase{"HS", 3010, 3010},    // -3 dB
                                           FilterCase{"HS", 3010, 1505},    // an octave below: -12 dB
                                           FilterCase{"LS", 1000, 10000},   // about -43 dB
                                           FilterCase{"LS", 1000, 100},     // passes
                                           FilterCase{"LS", 1000, 1000},    // -3 dB
                                           FilterCase{"LS", 1000, 2000}));  // an octave above: -12 dB

TEST_F(MixerTest, FilterSweepsAreSmoothAndReturnToNeutral) {
    source.setClip(audiotest::SineClip(2000, 1.0, 0.5f));
    source.Play();
    RenderFrames(4096);
    const size_t start = capture.left.size();
    mixer->SetFloat("LS", 1000);  // a jump of the slider: glides, no step
    RenderFrames(kRate / 4);
    mixer->SetFloat("LS", 22000);
    RenderFrames(kRate / 2);
    float maxStep = 0;
    for (size_t i = start + 1; i < capture.left.size(); ++i)
        maxStep = std::max(maxStep, std::fabs(capture.left[i] - capture.left[i - 1]));
    const float sineStep = 0.5f * static_cast<float>(2 * kPi * 2000 / kRate);
    EXPECT_LT(maxStep, 1.1f * sineStep);
    // Back at neutral the stage is out of the path: the tone is the clip's own again.
    const size_t tail = capture.left.size() - 4800;
    EXPECT_NEAR(audiotest::Rms(capture.left, tail, capture.left.size()), 0.5 / std::sqrt(2.0), 1e-4);
}

struct ThrowCase {
    const char* name;
    const char* parameter;
    float from, to;
};

class FilterThrows : public MixerTest, public ::testing::WithParamInterface<ThrowCase> {};

// The filter slider thrown end to end within a few frames, as a quick hand does, over a 1 kHz
// tone: the cut-off's glide bends the tone's level and phase (a spread that falls away within
// some 200 Hz of it); any line farther off is the coefficients' own stepping.
TEST_P(FilterThrows, LeaveNoSidebandsBesideATone) {
    const ThrowCase& c = GetParam();
    constexpr size_t kFft = 16384;
    const double toneHz = 341.0 * kRate / kFft;  // 999 Hz, on a bin of the analysis
    const float amplitude = 0.5f;
    ASSERT_TRUE(mixer->SetFloat(c.parameter, c.from));
    source.setClip(audiotest::SineClip(toneHz, 2.0, amplitude));
    source.Play();
    RenderFrames(kRate / 2);
    const size_t from = capture.left.size();
    for (int frame = 1; frame <= 4; ++frame) {  // four frames at 60 per second
        mixer->SetFloat(c.parameter, c.from + (c.to - c.from) * static_cast<float>(frame) / 4);
        RenderFrames(kRate / 60);
    }
    RenderFrames(static_cast<int>(kFft));
    const std::vector<double> spectrum = audiotest::Spectrum(capture.left, from, kFft);
    const size_t toneBin = static_cast<size_t>(std::lround(toneHz * kFft / kRate));
    const size_t spread = static_cast<size_t>(std::lround(250.0 * kFft / kRate));
    double sideband = 1e-12;
    // From 50 Hz up: the high-pass gliding down to its floor leaves a trace of its own
    // resonance there (about -68 dB at 12 Hz), far below hearing.
    for (size_t k = static_cast<size_t>(50.0 * kFft / kRate); k < spectrum.size(); ++k)
        if (k + spread < toneBin || k > toneBin + spread) sideband = std::max(sideband, spectrum[k]);
    EXPECT_LE(audiotest::Db(sideband / amplitude), -80.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Slider, FilterThrows,
                         ::testing::Values(ThrowCase{"LowPassDown", "LS", 22000, 1000},
                                           ThrowCase{"LowPassUp", "LS", 1000, 22000},
                                           ThrowCase{"HighPassUp", "HS", 10, 3010},
                                           ThrowCase{"HighPassDown", "HS", 3010, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerTest, TempoSpeedsUpEverySourceInTheGroup) {
    mixer->SetFloat("Tempo", 1.5f);
    RenderFrames(kRate / 4);  // glide to the new tempo
    source.setClip(audiotest::RampClip(2 * kRate, 0.4f / kRate));
    source.setTime(0.2f);
    source.Play();
    const size_t start = capture.left.size();
    RenderFrames(kRate / 2);
    EXPECT_NEAR(source.time(), 0.2 + 0.75 - audiotest::HeardLag(1.5), 1e-5);
    for (size_t i = 500; i < 24000; i += 101)
        ASSERT_NEAR(capture.left[start + i] / (0.4f / kRate), 0.2 * kRate + 1.5 * i, 0.05);
    // A second source in the same group follows too; one elsewhere does not.
    AudioSource other, outside;
    other.setOutputAudioMixerGroup(mixer);
    for (AudioSource* s : {&other, &outside}) {
        s->setClip(audiotest::ConstantClip(kRate, 0.0f));
        s->setLoop(true);
        s->Play();
    }
    RenderFrames(kRate / 2);
    EXPECT_NEAR(other.time(), 0.75 - audiotest::HeardLag(1.5), 1e-5);
    EXPECT_NEAR(outside.time(), 0.5 - audiotest::HeardLag(), 1e-5);
}

TEST_F(MixerTest, PitchRaisesTheKeyAtUnchangedSpeed) {
    mixer->SetFloat("Pitch", 1.5f);
    source.setClip(audiotest::SineClip(440, 4.0, 0.5f));
    source.Play();
    RenderFrames(kRate / 2);
    const size_t from = capture.left.size();
    RenderFrames(kRate);
    const double hz = audiotest::ZeroCrossingHz(capture.left, from, capture.left.size());
    EXPECT_NEAR(audiotest::Cents(hz, 660.0), 0.0, 3.0) << hz << " Hz";
    // The source runs at its own speed (its time is the time heard, a backlog behind).
    const float before = source.time();
    RenderFrames(kRate / 2);
    EXPECT_NEAR(source.time() - before, 0.5, 1e-3) << "the source runs at its own speed";
    // The level holds: no dropouts.
    const std::vector<double> env = Envelope(from, capture.left.size());
    EXPECT_GT(*std::min_element(env.begin(), env.end()), 0.8 * 0.5 / std::sqrt(2.0));
}

TEST_F(MixerTest, KeyShiftStepsAsideWhileASourceIsScratched) {
    mixer->SetFloat("Pitch", 1.5f);
    source.setClip(audiotest::SineClip(440, 8.0, 0.5f));
    source.setLoop(true);
    source.Play();
    RenderFrames(kRate / 2);
    struct Phase {
        float rate;
        double expectedHz;  // after the stage has settled
    };
    // Playing: shifted. Held at 0.8 (a scratch): the plain scratch, unshifted. Released: shifted.
    for (Phase p : {Phase{1.0f, 660.0}, Phase{0.8f, 352.0}, Phase{1.0f, 660.0}}) {
        source.setPitch(p.rate);
        RenderFrames(kRate / 4);
        const size_t from = capture.left.size();
        RenderFrames(kRate / 2);
        const double hz = audiotest::ZeroCrossingHz(capture.left, from, capture.left.size());
        EXPECT_NEAR(audiotest::Cents(hz, p.expectedHz), 0.0, 5.0) << "rate " << p.rate << ": " << hz << " Hz";
    }
}

TEST_F(MixerTest, PitchKeepsTheLengthOfABurst) {
    // Half a second of tone, then silence: the shifted burst lasts as long.
    std::vector<float> burst(2 * kRate * 2, 0.0f);
    for (int k = 0; k < kRate / 2; ++k)
        burst[static_cast<size_t>(2 * k)] = burst[static_cast<size_t>(2 * k + 1)] =
            0.5f * static_cast<float>(std::sin(2 * kPi * 300 * k / kRate));
    mixer->SetFloat("Pitch", 0.75f);
    RenderFrames(kRate / 4);  // glide in (the stage runs on silence)
    source.setClip(AudioClip::FromSamples("burst", 2, kRate, burst));
    source.setLoop(false);
    source.Play();
    const size_t from = capture.left.size();
    RenderFrames(kRate);
    const std::vector<double> env = Envelope(from, capture.left.size());
    const double peak = *std::max_element(env.begin(), env.end());
    const auto loud = std::count_if(env.begin(), env.end(), [&](double e) { return e > 0.5 * peak; });
    EXPECT_NEAR(static_cast<double>(loud) * 240 / kRate, 0.5, 0.03);
    const auto firstLoud = std::find_if(env.begin(), env.end(), [&](double e) { return e > 0.5 * peak; });
    const double latency = static_cast<double>(firstLoud - env.begin()) * 240.0 / kRate;
    RecordProperty("pitch_latency_ms", std::to_string(latency * 1000));
    std::printf("pitch shifter latency: %.1f ms\n", latency * 1000);
    EXPECT_LT(latency, 0.06);
}

TEST_F(MixerTest, PitchSwitchesInAndOutWithoutGapOrClick) {
    for (double hz : {440.0, 523.25, 97.0}) {
        source.setClip(audiotest::SineClip(hz, 4.0, 0.5f));
        source.Play();
        RenderFrames(4800);
        const size_t from = capture.left.size();
        mixer->SetFloat("Pitch", 1.25f);
        RenderFrames(kRate / 2);
        mixer->SetFloat("Pitch", 1.0f);
        RenderFrames(kRate / 2);
        const std::vector<double> env = Envelope(from, capture.left.size());
        const auto quietest = std::min_element(env.begin(), env.end());
        // Switching in is phase-aligned; switching out crossfades with a copy that lags by the
        // stage's latency, which on a pure tone can dip by up to about 70 % for a few ms.
        EXPECT_GT(*quietest, 0.2 * 0.5 / std::sqrt(2.0))
            << hz << " Hz, at " << (quietest - env.begin()) * 5 << " ms";
        float maxStep = 0;
        size_t where = 0;
        for (size_t i = from + 1; i < capture.left.size(); ++i) {
            const float step = std::fabs(capture.left[i] - capture.left[i - 1]);
            if (step > maxStep) {
                maxStep = step;
                where = i - from;
            }
        }
        EXPECT_LT(maxStep, 2.0f * 0.5f * static_cast<float>(2 * kPi * hz * 1.25 / kRate))
            << hz << " Hz, at frame " << where;
        // Back at 1 the stage is out of the path again: immediate and sample-exact.
        source.Stop();
        RenderFrames(kRate / 10);
    }
}

TEST_F(MixerTest, ReverbLeavesADecayingTailOnlyWhenOn) {
    std::vector<float> impulse(2 * kRate, 0.0f);
    impulse[1000] = 0.9f;
    const auto click = AudioClip::FromSamples("click", 1, kRate, impulse);
    source.setLoop(false);
    for (float level : {-1000.0f, -10000.0f}) {
        mixer->SetFloat("Reverb", level);
        RenderFrames(kRate / 4);
        source.setClip(click);
        source.Play();
        const size_t start = capture.left.size() + 1000;
        RenderFrames(kRate + 1000);
        const double early = audiotest::Rms(capture.left, start + 2400, start + 24000);   // 50-500 ms
        const double late = audiotest::Rms(capture.left, start + 24000, start + 48000);   // 0.5-1 s
        if (level == -1000.0f) {
            EXPECT_GT(early, 1e-3);
            EXPECT_GT(late, 1e-5);
            EXPECT_LT(late, 0.5 * early) << "the tail decays";
        } else {
            EXPECT_EQ(early, 0.0);
            EXPECT_EQ(late, 0.0);
        }
        RenderFrames(kRate / 2);
    }
}

// With the key shift on, what is heard lags behind the play head by the stretcher's backlog;
// the time a source reports is the time being heard (what a sync must align), shift on or off.
TEST_F(MixerTest, ReportedTimeIsTheTimeBeingHeard) {
    // A 600 Hz tone whose level swells at 2.5 Hz: the swell's phase in the output tells when
    // each part of the clip is heard.
    std::vector<float> s(static_cast<size_t>(4 * kRate) * 2);
    for (int k = 0; k < 4 * kRate; ++k) {
        const float v = static_cast<float>(audiotest::Swell(static_cast<double>(k) / kRate));
        s[static_cast<size_t>(2 * k)] = s[static_cast<size_t>(2 * k + 1)] = v;
    }
    const AudioClipPtr clip = AudioClip::FromSamples("swell", 2, kRate, std::move(s));
    struct Heard {
        double swellPhase;  // of the output's power over 0.6 ... 1.8 s
        double reportedLag;  // seconds the reported time stands behind the play head
    };
    auto play = [&](float pitch) {
        mixer->SetFloat("Pitch", pitch);
        source.Stop();
        source.setClip(nullptr);
        RenderFrames(kRate / 4);
        source.setClip(clip);
        source.Play();
        const size_t start = capture.left.size();
        RenderFrames(kRate * 18 / 10);
        const double phase = audiotest::SwellPhase(capture.left.data() + start, kRate * 6 / 10, kRate * 18 / 10);
        return Heard{phase, 1.8 - source.time()};
    };
    // The capture sits before the master limiter, whose look-ahead comes on top of what it sees.
    const double limiterLag = audiotest::HeardLag();
    const Heard dry = play(1.0f);
    EXPECT_NEAR(dry.reportedLag, limiterLag, 1e-5);
    for (float pitch : {0.5f, 0.7f, 1.25f, 2.0f}) {
        const Heard shifted = play(pitch);
        double lag = (dry.swellPhase - shifted.swellPhase) / (2 * kPi * audiotest::kSwellHz);
        if (lag < -0.1) lag += 1 / audiotest::kSwellHz;
        EXPECT_GT(lag, 0.005) << "pitch " << pitch << ": the shift delays what is heard";
        EXPECT_NEAR(shifted.reportedLag, lag + limiterLag, 0.001) << "pitch " << pitch;
    }
}

}  // namespace

namespace {

AudioClipPtr SwellClip(double seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> s(static_cast<size_t>(frames) * 2);
    for (int k = 0; k < frames; ++k)
        s[static_cast<size_t>(2 * k)] = s[static_cast<size_t>(2 * k + 1)] =
            static_cast<float>(audiotest::Swell(static_cast<double>(k) / kRate));
    return AudioClip::FromSamples("swell", 2, kRate, std::move(s));
}

}  // namespace

// Setting a time sets the time heard, as reading it gives the time heard: with the key shift
// on, the part of the clip asked for is heard at once (after the shift's own start), not a
// backlog later, and the time read back is the time set.
TEST_F(MixerTest, SettingATimeSetsTheTimeHeard) {
    const AudioClipPtr clip = SwellClip(6.0);
    auto jumpAndListen = [&](float pitch) {
        mixer->SetFloat("Pitch", pitch);
        source.Stop();
        source.setClip(nullptr);
        RenderFrames(kRate / 4);
        source.setClip(clip);
        source.Play();
        RenderFrames(kRate / 2);  // the shift settles in
        source.setTime(2.0f);
        const size_t start = capture.left.size();
        RenderFrames(kRate * 3 / 2);
        return std::pair{audiotest::SwellPhase(capture.left.data() + start, kRate / 2, kRate * 3 / 2), source.time()};
    };
    const auto [dryPhase, dryTime] = jumpAndListen(1.0f);
    EXPECT_NEAR(dryTime, 3.5, 1e-5);
    for (float pitch : {0.7f, 1.2f, 2.0f}) {
        const auto [phase, time] = jumpAndListen(pitch);
        double late = (dryPhase - phase) / (2 * kPi * audiotest::kSwellHz);
        if (late < -0.2) late += 1 / audiotest::kSwellHz;
        if (late > 0.2) late -= 1 / audiotest::kSwellHz;
        EXPECT_NEAR(late, 0.0, 0.001) << "pitch " << pitch << ": heard " << late * 1000 << " ms late";
        EXPECT_NEAR(time, 3.5, 0.5 / kRate) << "pitch " << pitch;
    }
}

// A source put in step with another is heard in step with it from then on, to the sample,
// whatever the two voices' speeds, their groups' key shifts and a tempo step that the sync makes
// at the same block (each voice: source rate x group tempo; the target's heard time is scale x
// the reference's).
TEST(InStep, ASourcePutInStepWithAnotherStaysThereToTheSample) {
    struct Case {
        const char* name;
        float refRate, refTempo, refKey;
        float targetRate, tempoBefore, tempoAfter, targetKey;
        double scale;
    };
    const Case cases[] = {
        {"same speed", 1, 1, 1, 1, 1, 1, 1, 1},
        {"target slower before, tempo stepped", 1, 1.1f, 1, 1, 1, 1.1f, 1, 1},
        {"target at half, stepped to the reference", 1, 1.5f, 1, 1, 1, 1.5f, 1, 1},
        {"another tempo by scale", 1, 1, 1, 1, 1, 1.024f, 1, 1.024},
        {"reference scratched faster", 1.3f, 1, 1, 1, 1, 1.3f, 1, 1},
        {"key shift on the target", 1, 1, 1, 1, 1, 1, 1.2f, 1},
        {"key shift on both, a tempo step", 1, 1.2f, 0.8f, 1, 1, 1.2f, 1.25f, 1},
        {"key shift on the reference only", 1, 1, 1.2f, 1, 0.9f, 0.5f, 1, 0.5},
    };
    for (const Case& c : cases) {
        audiotest::AudioFixture audio;
        AudioMixer* refGroup = audio.Mixer("InStepRef");
        AudioMixer* targetGroup = audio.Mixer("InStepTarget");
        refGroup->SetFloat("Tempo", c.refTempo);
        refGroup->SetFloat("Pitch", c.refKey);
        targetGroup->SetFloat("Tempo", c.tempoBefore);
        targetGroup->SetFloat("Pitch", c.targetKey);
        audio.StartAudio();
        AudioSource reference, target;
        reference.setOutputAudioMixerGroup(refGroup);
        target.setOutputAudioMixerGroup(targetGroup);
        reference.setClip(audiotest::SineClip(220, 4.0, 0.1f));
        target.setClip(audiotest::SineClip(330, 3.0, 0.1f));
        for (AudioSource* s : {&reference, &target}) {
            s->setLoop(true);
            s->Play();
        }
        reference.setPitch(c.refRate);
        target.setPitch(c.targetRate);
        audio.RenderFrames(kRate * 7 / 10);
        targetGroup->SetFloat("Tempo", c.tempoAfter);
        AudioSystem::Instance().SettleTempo(targetGroup);
        target.setTimeInStepWith(reference, c.scale);
        // Uneven steps, as frames are.
        for (int frames : {333, 800, 512, 1000, 4096, 48000}) audio.RenderFrames(frames);
        const double expected = std::fmod(c.scale * reference.time(), 3.0);
        double off = (target.time() - expected) * kRate;
        if (off > 1.5 * kRate) off -= 3.0 * kRate;
        if (off < -1.5 * kRate) off += 3.0 * kRate;
        EXPECT_NEAR(off, 0.0, 0.5) << c.name << ": frames off";
        audio.StopAudio();
    }
}
