// Music, interface sounds and the effect pads through the real program: scenario scripts run
// headless, checked through the state dump and the recorded output (--audio-out).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/ProgramRunner.h"
#include "scenarios/ScenarioSupport.h"

using nlohmann::json;

namespace {

constexpr int kRate = 48000;
constexpr int kFrameSamples = kRate / 60;  // audio frames per 60 Hz frame

using ScenarioRun = scenario::Run;

// Runs a script with the given data folder (a fresh one when empty) and extra options, the
// output mix captured in out.wav.
ScenarioRun runScript(const std::string& script, std::vector<std::string> options, std::string data = "") {
    scenario::Options run;
    run.args = {"--audio-out", "out.wav"};
    run.args.insert(run.args.end(), options.begin(), options.end());
    run.data = std::move(data);
    return scenario::RunScript(script, std::move(run));
}

const std::vector<std::string> kPlay = {"--scene", "2"};
const std::vector<std::string> kMenuMusic = {"--test-scene", "menu-music"};

bool haveAudio() { return std::filesystem::exists(std::string(QDJ_GENERATED_ASSETS) + "/audio/menu_music.wav"); }

// The dump's entries, as every scenario suite reads them.
constexpr auto& object = scenario::Object;
constexpr auto& component = scenario::Component;


// Interleaved stereo as floats.
std::vector<float> readWav(const std::string& path) { return scenario::Sound::Load(path).samples; }

// RMS in dBFS of the left channel over the 60 Hz frames [from, to).
double levelDb(const std::vector<float>& stereo, int fromFrame, int toFrame) {
    double sum = 0;
    long n = 0;
    for (long i = static_cast<long>(fromFrame) * kFrameSamples; i < static_cast<long>(toFrame) * kFrameSamples; ++i) {
        const float v = stereo.at(static_cast<size_t>(2 * i));
        sum += static_cast<double>(v) * v;
        ++n;
    }
    return 10 * std::log10(sum / std::max(1L, n) + 1e-20);
}

// ---- music and its switch -------------------------------------------------------------------

const char* kMusicSource = "Auto_AudioManager/Auto_AudioSource";

TEST(AudioScenario, MutingMusicSilencesItWithoutStoppingItAlsoAcrossARestart) {
    if (!haveAudio()) GTEST_SKIP() << "no generated audio";
    const std::string data = MakeTempFolder() + "/data";
    // Frames: music from the start; muted from frame 62 to 123; audible again after.
    const ScenarioRun first = runScript(
        "frames 60\ndump playing.json\ntap Canvas/MusicButton\nwait 1\ndump muted.json\n"
        "tap Canvas/MusicButton\nwait 1\ndump unmuted.json\ntap Canvas/MusicButton\nframes 2\n",
        kMenuMusic, data);
    const json playing = first.dump("playing.json"), muted = first.dump("muted.json"),
               unmuted = first.dump("unmuted.json");
    EXPECT_EQ(component(playing, kMusicSource, "AudioSource")["clip"], "menu_music");
    EXPECT_NEAR(component(playing, kMusicSource, "AudioSource")["volume"].get<double>(), 0.8, 1e-6);
    const json& source = component(muted, kMusicSource, "AudioSource");
    EXPECT_EQ(source["volume"], 0.0);
    EXPECT_EQ(source["playing"], true) << "muted music keeps running";
    EXPECT_GT(source["time"].get<double>(), component(playing, kMusicSource, "AudioSource")["time"].get<double>());
    EXPECT_EQ(component(muted, "Canvas/MusicButton", "AudioSettingsButton")["status"], false);
    EXPECT_EQ(object(muted, "Canvas/MusicButton/LabelOff")["active"], true);
    EXPECT_EQ(object(muted, "Canvas/MusicButton/LabelOn")["active"], false);
    EXPECT_EQ(muted["prefs"]["Mute_Music"], 1);
    EXPECT_NEAR(component(unmuted, kMusicSource, "AudioSource")["volume"].get<double>(), 0.8, 1e-6);
    EXPECT_EQ(component(unmuted, "Canvas/MusicButton", "AudioSettingsButton")["status"], true);

    const std::vector<float> out = readWav(first.path("out.wav"));
    ASSERT_FALSE(out.empty());
    EXPECT_GT(levelDb(out, 10, 58), -40) << "music is heard";
    EXPECT_LT(levelDb(out, 66, 120), -90) << "muted music is silent";
    EXPECT_GT(levelDb(out, 130, 180), -40) << "and heard again after unmuting";

    // The next start remembers the muted music: it runs silently until the switch is pressed.
    const ScenarioRun second = runScript(
        "frames 30\ndump restarted.json\ntap Canvas/MusicButton\nframes 30\ndump audible.json\n", kMenuMusic, data);
    const json restarted = second.dump("restarted.json");
    EXPECT_EQ(component(restarted, kMusicSource, "AudioSource")["volume"], 0.0);
    EXPECT_EQ(component(restarted, kMusicSource, "AudioSource")["playing"], true);
    EXPECT_EQ(component(restarted, "Canvas/MusicButton", "AudioSettingsButton")["status"], false);
    EXPECT_NEAR(component(second.dump("audible.json"), kMusicSource, "AudioSource")["volume"].get<double>(), 0.8, 1e-6);
    const std::vector<float> out2 = readWav(second.path("out.wav"));
    EXPECT_LT(levelDb(out2, 2, 30), -90);
    EXPECT_GT(levelDb(out2, 40, 60), -40);
}

TEST(AudioScenario, MutedSoundsStayMutedAfterARestart) {
    if (!haveAudio()) GTEST_SKIP() << "no generated audio";
    const std::string data = MakeTempFolder() + "/data";
    const ScenarioRun first = runScript("frames 2\ntap Canvas/SoundButton\nframes 2\ndump muted.json\n", kPlay, data);
    EXPECT_EQ(first.dump("muted.json")["prefs"]["Mute_Sounds"], 1);

    // With the decks stopped, a pad's tap is heard only through its switching sound.
    const char* tapPad = "frames 2\ntap Canvas/Effects/Pad0\nframes 20\ndump after.json\n";
    const ScenarioRun second = runScript(tapPad, kPlay, data);
    const json after = second.dump("after.json");
    EXPECT_EQ(component(after, "Auto_AudioManager", "AudioManager")["muteSounds"], true);
    EXPECT_EQ(component(after, "Canvas/SoundButton", "AudioSettingsButton")["status"], false);
    EXPECT_EQ(object(after, "Canvas/SoundButton/LabelOff")["active"], true);
    EXPECT_LT(levelDb(readWav(second.path("out.wav")), 0, 24), -90) << "no sound while muted";

    const ScenarioRun fresh = runScript(tapPad, kPlay);
    EXPECT_GT(levelDb(readWav(fresh.path("out.wav")), 3, 14), -50) << "the pad's sound without the mute";
}

// ---- the pads -------------------------------------------------------------------------------

TEST(AudioScenario, TwelvePadsShowTheKindsInOrderAndTheLockedOnesCarryTheOverlay) {
    // Atmo opened, Bass closed by the settings; the rest keep the catalogue's defaults.
    const ScenarioRun run = runScript("frames 2\ndump pads.json\n", kPlay);
    const ScenarioRun changed = runScript("set-pref Atmo False\nset-pref Bass True\nframes 2\ndump pads.json\n", kPlay);
    const std::vector<std::string> order = {"Bass", "Drums", "Drive", "Power", "Kick", "FX",
                                            "Pulsing", "Click", "Atmo", "Warp", "Voice", "Vox"};
    struct Case {
        const ScenarioRun* run;
        std::vector<bool> locked;
    };
    const Case cases[] = {
        {&run, {false, false, false, false, false, false, false, false, true, true, true, true}},
        {&changed, {true, false, false, false, false, false, false, false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        const json d = c.run->dump("pads.json");
        for (int i = 0; i < 12; ++i) {
            const std::string pad = "Canvas/Effects/Pad" + std::to_string(i);
            SCOPED_TRACE(pad);
            const json& view = component(d, pad, "EffectView");
            EXPECT_EQ(view["label"], order[static_cast<size_t>(i)]);
            EXPECT_EQ(component(d, pad + "/Label", "Text")["text"], order[static_cast<size_t>(i)]);
            EXPECT_EQ(view["Locked"], c.locked[static_cast<size_t>(i)]);
            EXPECT_EQ(object(d, pad + "/Lock")["active"], c.locked[static_cast<size_t>(i)]);
            EXPECT_EQ(view["IsActive"], false);
        }
    }
}

TEST(AudioScenario, ALockedPadStaysOffAndAnOpenOneSwitchesOnAndOff) {
    const ScenarioRun run = runScript(
        // A locked pad offers its video instead; declined, the pad stays locked and off.
        "frames 2\ntap Canvas/Effects/Pad8\nwait 0.3\nexpect Canvas/UnlockEffectPopup active\n"
        "tap Canvas/UnlockEffectPopup/No\nwait 0.3\ntap Canvas/Effects/Pad3\nframes 2\ndump on.json\n"
        "tap Canvas/Effects/Pad3\nframes 2\ndump off.json\n",
        kPlay);
    const json on = run.dump("on.json"), off = run.dump("off.json");
    EXPECT_EQ(component(on, "Canvas/Effects/Pad8", "EffectView")["IsActive"], false);
    const json& pad = component(on, "Canvas/Effects/Pad3", "EffectView");
    EXPECT_EQ(pad["IsActive"], true);
    EXPECT_EQ(component(on, "Canvas/Effects/Pad3", "Image")["sprite"], "pad_on");
    if (haveAudio()) {
        EXPECT_EQ(pad["sources"]["LEFT"]["playing"], true);
        EXPECT_EQ(pad["sources"]["RIGHT"]["playing"], true);
        EXPECT_EQ(pad["sources"]["LEFT"]["volume"], 0.0) << "the decks are stopped";
    }
    const json& stopped = component(off, "Canvas/Effects/Pad3", "EffectView");
    EXPECT_EQ(stopped["IsActive"], false);
    EXPECT_EQ(stopped["sources"]["LEFT"]["playing"], false);
    EXPECT_EQ(stopped["sources"]["LEFT"]["time"], 0.0);
    EXPECT_EQ(component(off, "Canvas/Effects/Pad3", "Image")["sprite"], "pad_off");
}

// Least-squares gain of `expected` in `signal` and the share of signal energy it leaves.
struct Fit {
    double gain = 0;
    double residual = 1;
};
Fit fit(const std::vector<double>& signal, const std::vector<double>& expected) {
    double se = 0, ee = 0, ss = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        se += signal[i] * expected[i];
        ee += expected[i] * expected[i];
        ss += signal[i] * signal[i];
    }
    Fit f;
    f.gain = ee > 0 ? se / ee : 0;
    double rr = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double r = signal[i] - f.gain * expected[i];
        rr += r * r;
    }
    f.residual = ss > 0 ? rr / ss : 1;
    return f;
}

// Both decks play House, so the pad's two sources play the same drum loop. Sample-aligned,
// they add up to the loop itself at the sum of the sides' volumes; one sample apart, the sharp
// hits no longer match. The pad is what the run with it adds to the same run without it (the
// program is deterministic headless).
TEST(AudioScenario, APadIsHeardOnBothSidesSampleAlignedAndItsSideFallsSilentWithItsDeck) {
    if (!haveAudio()) GTEST_SKIP() << "no generated audio";
    auto script = [](bool withPad) {
        // The crossfader towards the right keeps the sum below the limiter's threshold.
        return std::string("set-pref Genre_LEFT House\nset-pref Genre_RIGHT House\nframes 2\n"
                           "slider Canvas/Crossfader 0.6\nframes 1\n"
                           "tap Canvas/DiscLeft/PlayStop\ntap Canvas/DiscRight/PlayStop\nwait 1\n") +
               (withPad ? "tap Canvas/Effects/Pad1\n" : "frames 2\n") +
               "wait 2\ndump both.json\ntap Canvas/DiscLeft/PlayStop\nwait 2\ndump right.json\n";
    };
    const ScenarioRun with = runScript(script(true), kPlay);
    const ScenarioRun without = runScript(script(false), kPlay);
    const std::vector<float> a = readWav(with.path("out.wav")), b = readWav(without.path("out.wav"));
    const scenario::Sound drums = scenario::Sound::Load(std::string(QDJ_GENERATED_ASSETS) + "/audio/house_drums.wav");
    ASSERT_EQ(drums.channels, 2);
    const std::vector<float>& loop = drums.samples;
    ASSERT_EQ(a.size(), b.size());
    float peak = 0;
    for (float v : a) peak = std::max(peak, std::fabs(v));
    ASSERT_LT(peak, 0.89f) << "the limiter would make the difference more than the pad";

    const json both = with.dump("both.json"), right = with.dump("right.json");
    const json& pad = component(both, "Canvas/Effects/Pad1", "EffectView")["sources"];
    ASSERT_EQ(pad["LEFT"]["clip"], "house_drums");
    ASSERT_EQ(pad["RIGHT"]["clip"], "house_drums");
    const long loopFrames = static_cast<long>(loop.size() / 2);
    // Where the pad's loop was when the dump was taken (the end of everything rendered so far).
    const long dumpAt = both["frame"].get<long>() * kFrameSamples;
    const double padLeft = pad["LEFT"]["time"].get<double>() * kRate;
    const double padRight = pad["RIGHT"]["time"].get<double>() * kRate;
    EXPECT_NEAR(padLeft, padRight, 0.02) << "the two sides in step";
    const double deck = component(both, "Canvas/DiscLeft", "AudioSource")["time"].get<double>() * kRate;
    EXPECT_NEAR(padLeft, std::fmod(deck, static_cast<double>(loopFrames)), 0.05) << "in step with the left deck";

    // The loop at a fractional position, read band-limited as the engine's play head reads it
    // (the deck's start glides, so the positions need not be whole samples): a long
    // Kaiser-windowed sinc with the play heads' band (its cut-off 0.87 of the Nyquist
    // frequency, the loops' top octave removed), which any good interpolator of that band
    // matches far inside the 1e-3 below.
    auto loopAt = [&](double position, int c) {
        position = std::fmod(position, static_cast<double>(loopFrames));
        if (position < 0) position += static_cast<double>(loopFrames);
        const long i = static_cast<long>(std::floor(position));
        const double t = position - static_cast<double>(i);
        auto x = [&](long k) { return static_cast<double>(loop[static_cast<size_t>(2 * (((k % loopFrames) + loopFrames) % loopFrames) + c)]); };
        if (t == 0) return x(i);
        auto i0 = [](double v) {
            double sum = 1, term = 1;
            for (int k = 1; k < 50; ++k) sum += term *= (v / (2 * k)) * (v / (2 * k));
            return sum;
        };
        constexpr int half = 32;
        constexpr double beta = 8;
        double sum = 0, weights = 0;
        for (long k = i - half + 1; k <= i + half; ++k) {
            const double d = static_cast<double>(k - i) - t;
            const double r = d / half;
            const double band = 0.87;
            const double w = std::sin(M_PI * band * d) / (M_PI * band * d) * i0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / i0(beta);
            sum += w * x(k);
            weights += w;
        }
        return sum / weights;
    };
    // Over the second before each dump (clear of the pad's own switching sound).
    auto check = [&](long endSample, double position, double expectedGain, const char* what) {
        SCOPED_TRACE(what);
        std::vector<double> diff, expected;
        for (long n = endSample - kRate; n < endSample; ++n) {
            for (int c = 0; c < 2; ++c) {
                diff.push_back(static_cast<double>(a[static_cast<size_t>(2 * n + c)]) - b[static_cast<size_t>(2 * n + c)]);
                expected.push_back(loopAt(position - static_cast<double>(endSample - n), c));
            }
        }
        const Fit f = fit(diff, expected);
        EXPECT_NEAR(f.gain, expectedGain, 0.01);
        EXPECT_LT(f.residual, 1e-3);
    };
    EXPECT_GT(pad["LEFT"]["volume"].get<double>(), 0.1);
    EXPECT_GT(pad["RIGHT"]["volume"].get<double>(), 0.1);
    check(dumpAt, padLeft, pad["LEFT"]["volume"].get<double>() + pad["RIGHT"]["volume"].get<double>(),
          "both decks playing");

    const json& after = component(right, "Canvas/Effects/Pad1", "EffectView")["sources"];
    EXPECT_EQ(after["LEFT"]["volume"], 0.0) << "its deck stopped";
    EXPECT_EQ(after["LEFT"]["playing"], true) << "only silenced";
    check(right["frame"].get<long>() * kFrameSamples, after["RIGHT"]["time"].get<double>() * kRate,
          after["RIGHT"]["volume"].get<double>(), "only the right deck playing");
}

}  // namespace
