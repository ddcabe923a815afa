// `quorvix-dj convert IN.wav OUT.mp3` through the program: what converts (plain and extensible
// WAVs as ffmpeg writes them), what is refused and why, and that an older MP3 under the output
// name survives a refusal, a full disk and a kill.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramRunner.h"

namespace fs = std::filesystem;

// POSIX leaves this declaration to the program. It has to stand outside the unnamed namespace,
// where it would name a different variable.
extern char** environ;

namespace {

// ---- WAV fixtures, byte by byte ----

enum class Layout { Plain, Extensible };
enum class Samples { Pcm16, Pcm24, Float32 };

// Low byte first, as RIFF wants it; bits above the lowest 16 are dropped.
void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
// The low half goes first: 0x12345678 becomes 78 56 34 12.
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A sine at 0.4 of full scale. Extensible files are laid out as ffmpeg writes them: a 40-byte
// format chunk (tag 0xFFFE, valid bits, channel mask, sub-format GUID), a fact chunk for float,
// and a LIST chunk before the data.
std::string wavBytes(Layout layout, Samples samples, int channels, int rate, int frames) {
    const int bits = samples == Samples::Pcm16 ? 16 : samples == Samples::Pcm24 ? 24 : 32;
    // The WAV format tags: 3 for IEEE float, 1 for PCM.
    const int tag = samples == Samples::Float32 ? 3 : 1;
    std::string data;
    for (int f = 0; f < frames; ++f) {
        // 440.0 makes the whole product a double, so dividing by rate does not truncate. Each
        // channel gets this same value.
        const double v = 0.4 * std::sin(2 * M_PI * 440.0 * f / rate);
        for (int c = 0; c < channels; ++c) {
            if (samples == Samples::Float32) {
                const float x = static_cast<float>(v);
                uint32_t u;
                // Copies the bit pattern; a pointer cast would break the aliasing rules.
                std::memcpy(&u, &x, 4);
                put32(data, u);
            } else {
                // Scaled by the largest positive sample: at 16 bits the peak is 0.4 * 32767, about
                // 13107.
                const auto i = static_cast<int32_t>(std::lround(v * (bits == 16 ? 32767 : 8388607)));
                // Writes the low bits / 8 bytes, lowest first. At 24 bits the top byte of the
                // int32 falls away, which keeps negative values right: -2 is FFFFFFFE and goes out
                // as FE FF FF.
                for (int b = 0; b < bits / 8; ++b) data += static_cast<char>((static_cast<uint32_t>(i) >> (8 * b)) & 0xff);
            }
        }
    }
    std::string fmt;
    put16(fmt, layout == Layout::Extensible ? 0xFFFE : tag);
    put16(fmt, static_cast<uint32_t>(channels));
    put32(fmt, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 48000 Hz float stereo gives 384000 and 8.
    put32(fmt, static_cast<uint32_t>(rate * channels * bits / 8));
    put16(fmt, static_cast<uint32_t>(channels * bits / 8));
    put16(fmt, static_cast<uint32_t>(bits));
    if (layout == Layout::Extensible) {
        // Size of the extension that follows: 2 for the valid bits, 4 for the mask and 16 for the
        // GUID. With the 16 bytes before and this field itself the chunk comes to 40.
        put16(fmt, 22);
        put16(fmt, static_cast<uint32_t>(bits));
        // One bit per speaker: front centre for mono, front left and right for stereo, and six
        // bits for the 6-channel case.
        put32(fmt, channels == 1 ? 0x4 : channels == 2 ? 0x3 : 0x3f);
        put16(fmt, static_cast<uint32_t>(tag));
        // The tag above is the first two bytes of the GUID and these are the other 14. The length
        // must be given, as the literal begins with a zero byte and would otherwise make an empty
        // string.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVEfmt ";
    put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    if (samples == Samples::Float32) {
        body += "fact";
        put32(body, 4);
        // The fact chunk holds the count of frames, not of single samples.
        put32(body, static_cast<uint32_t>(frames));
    }
    body += "LIST";
    // 4 for "INFO", 4 for "ISFT", 4 for the inner size and 14 for the text. The text is 13
    // characters and a zero, an even length, so no pad byte is needed.
    put32(body, 26);
    body += "INFOISFT";
    put32(body, 14);
    body += std::string("Lavf59.27.100\0", 14);
    body += "data";
    // No pad byte is written after the data, so its length must be even. It is for the layouts
    // used here, with 4, 6, 8 or 12 bytes per frame; 24-bit mono with an odd number of frames
    // would need one.
    put32(body, static_cast<uint32_t>(data.size()));
    body += data;
    std::string file = "RIFF";
    // The RIFF size leaves out its own 8-byte header but includes "WAVE", which body starts with.
    put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// Part frames are cut off. Zero seconds gives a complete header with an empty data chunk, which
// the "no frames" refusal uses.
std::string toneFile(const std::string& folder, const std::string& name, Layout layout, Samples samples, int channels,
                     int rate, double seconds) {
    const std::string path = folder + "/" + name;
    WriteFile(path, wavBytes(layout, samples, channels, rate, static_cast<int>(seconds * rate)));
    return path;
}

// Names are passed on as given, so relative ones are looked up in the folder and appear unchanged
// in the messages. The full-disk test uses the wrapper to start the program under a limit.
ProgramResult convert(const std::string& in, const std::string& out, const std::string& folder,
                      std::vector<std::string> wrapper = {}) {
    ProgramRun run;
    run.args = {"convert", in, out};
    run.workingDirectory = folder;
    run.wrapper = std::move(wrapper);
    return RunProgram(run);
}

struct Decoded {
    int rate = 0, channels = 0;
    sf_count_t frames = 0;
};
// A file that cannot be opened leaves everything at 0, which then fails the caller's comparison
// with the expected rate.
Decoded decode(const std::string& path) {
    Decoded d;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return d;
    d.rate = info.samplerate;
    d.channels = info.channels;
    // sf_readf_float counts frames, so 4096 of them need 4096 floats per channel.
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    // Adds up what really decodes instead of relying on the frame count in the header.
    for (sf_count_t n; (n = sf_readf_float(f, block.data(), 4096)) > 0;) d.frames += n;
    sf_close(f);
    return d;
}

// Files in the folder other than the given ones (a temporary output left behind shows here).
std::vector<std::string> strayFiles(const std::string& folder, const std::vector<std::string>& known) {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        bool listed = false;
        for (const auto& k : known) listed = listed || k == name;
        if (!listed) stray.push_back(name);
    }
    return stray;
}

// Counts line ends, so text without a final newline comes out one short. A result of 1 therefore
// also asks that the message ends its line.
int lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Not MP3 data at all: if it survived a conversion that should succeed, decode() would not find
// the expected rate.
const std::string kOlderMp3 = "an older MP3 that must survive";

TEST(ConvertCommand, PlainAndExtensibleWavsConvertAtTheirLength) {
    struct Case {
        const char* what;
        Layout layout;
        Samples samples;
        int channels, rate;
    } cases[] = {
        {"16-bit stereo", Layout::Plain, Samples::Pcm16, 2, 48000},
        {"float stereo, extensible (ffmpeg)", Layout::Extensible, Samples::Float32, 2, 48000},
        {"float mono, extensible (ffmpeg)", Layout::Extensible, Samples::Float32, 1, 44100},
        {"16-bit stereo, extensible", Layout::Extensible, Samples::Pcm16, 2, 44100},
        {"float stereo, plain", Layout::Plain, Samples::Float32, 2, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = MakeTempFolder();
        const std::string in = toneFile(folder, "in.wav", c.layout, c.samples, c.channels, c.rate, 0.5);
        // An older file is in the way here too, so a successful run has to replace it.
        WriteFile(folder + "/out.mp3", kOlderMp3);
        const ProgramResult r = convert("in.wav", "out.mp3", folder);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Decoded d = decode(folder + "/out.mp3");
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.channels, c.channels);
        // The margin is a hundredth of a second, 480 frames at 48000 Hz. An MP3 frame holds 1152
        // at these rates, so the padding an encoder adds must be trimmed on decoding for this to
        // pass.
        EXPECT_NEAR(static_cast<double>(d.frames), 0.5 * c.rate, 0.01 * c.rate);
        EXPECT_EQ(strayFiles(folder, {"in.wav", "out.mp3"}), std::vector<std::string>{});
    }
}

// A refused input touches nothing: the older MP3 stays byte for byte, and the one line on
// stderr names the file and the real reason.
TEST(ConvertCommand, RefusalsNameTheRealReasonAndLeaveTheOutputAlone) {
    // make puts the input into the folder and returns its name; the "missing" case creates
    // nothing. reason is a part of the expected message, from the quoted name on.
    struct Case {
        const char* what;
        std::function<std::string(const std::string& folder)> make;  // the input's name
        const char* reason;
    } cases[] = {
        {"24-bit, extensible", [](const std::string& f) { toneFile(f, "in.wav", Layout::Extensible, Samples::Pcm24, 2, 48000, 0.1); return std::string("in.wav"); },
         "'in.wav': its samples are 24-bit PCM; only 16-bit PCM or 32-bit float"},
        {"6 channels, extensible", [](const std::string& f) { toneFile(f, "in.wav", Layout::Extensible, Samples::Pcm16, 6, 48000, 0.1); return std::string("in.wav"); },
         "'in.wav': it has 6 channels; only mono or stereo"},
        {"96 kHz", [](const std::string& f) { toneFile(f, "in.wav", Layout::Plain, Samples::Pcm16, 2, 96000, 0.1); return std::string("in.wav"); },
         "'in.wav': its sample rate is 96000 Hz; it must be 8000 to 48000 Hz"},
        {"no frames", [](const std::string& f) { toneFile(f, "in.wav", Layout::Plain, Samples::Pcm16, 2, 48000, 0); return std::string("in.wav"); },
         "'in.wav': it holds no audio"},
        {"text", [](const std::string& f) { WriteFile(f + "/in.wav", "just some words, no sound"); return std::string("in.wav"); },
         "'in.wav': it is not a WAV file"},
        {"empty file", [](const std::string& f) { WriteFile(f + "/in.wav", ""); return std::string("in.wav"); },
         "'in.wav': the file is empty"},
        {"missing", [](const std::string&) { return std::string("nothing.wav"); }, "'nothing.wav': there is no such file"},
        {"AIFF", [](const std::string& f) {
             SF_INFO info{};
             info.samplerate = 48000;
             info.channels = 2;
             info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
             SNDFILE* file = sf_open((f + "/in.aiff").c_str(), SFM_WRITE, &info);
             // 2000 shorts are 1000 frames of two channels, the count handed to the write.
             std::vector<short> zeros(2000);
             sf_writef_short(file, zeros.data(), 1000);
             sf_close(file);
             return std::string("in.aiff");
         },
         "'in.aiff': it is not a WAV file but AIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = MakeTempFolder();
        const std::string in = c.make(folder);
        WriteFile(folder + "/out.mp3", kOlderMp3);
        const ProgramResult r = convert(in, "out.mp3", folder);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(lines(r.err), 1) << r.err;
        EXPECT_EQ(ReadFile(folder + "/out.mp3"), kOlderMp3);
        EXPECT_EQ(strayFiles(folder, {in, "out.mp3"}), std::vector<std::string>{});
    }
}

TEST(ConvertCommand, TheSameFileForBothIsRefusedHoweverItIsNamed) {
    // "{}" in out stands for the name of the temp folder, known only at run time. link sets up the
    // second name before the run.
    struct Case {
        const char* what;
        const char* out;
        std::function<void(const std::string& folder)> link;
    } cases[] = {
        {"the same name", "a.wav", [](const std::string&) {}},
        {"another path", "../{}/./a.wav", [](const std::string&) {}},
        {"a symbolic link", "link.wav", [](const std::string& f) { fs::create_symlink("a.wav", f + "/link.wav"); }},
        {"a hard link", "hard.wav", [](const std::string& f) { fs::create_hard_link(f + "/a.wav", f + "/hard.wav"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = MakeTempFolder();
        toneFile(folder, "a.wav", Layout::Plain, Samples::Pcm16, 2, 48000, 0.2);
        const std::string before = ReadFile(folder + "/a.wav");
        c.link(folder);
        std::string out = c.out;
        // For a folder /tmp/abc this gives "../abc/./a.wav", which leads back to the input. The
        // hard link goes further: its path has nothing in common with a.wav, so only the identity
        // of the file can show that they are the same.
        if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, fs::path(folder).filename().string());
        const ProgramResult r = convert("a.wav", out, folder);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("they are the same file"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(folder + "/a.wav"), before) << "the input is untouched";
    }
}

// The tag frame's ReplayGain fields (peak, radio and audiophile gain) as `lame -b 320` writes
// them for the same file.
TEST(ConvertCommand, TheLameTagCarriesReplayGainAsTheLameCommandLineWritesIt) {
    if (std::system("command -v lame >/dev/null 2>&1") != 0) GTEST_SKIP() << "no lame command";
    const std::string folder = MakeTempFolder();
    toneFile(folder, "in.wav", Layout::Plain, Samples::Pcm16, 2, 48000, 2.0);
    ASSERT_EQ(convert("in.wav", "ours.mp3", folder).exitCode, 0);
    ASSERT_EQ(std::system(("cd '" + folder + "' && lame --quiet -b 320 in.wav lame.mp3").c_str()), 0);
    auto replayGain = [](const std::string& mp3) {
        // The gain fields start 11 bytes after "LAME", behind the version text and two single
        // bytes. Of the 12 bytes taken, 0 to 3 are the peak, 4 and 5 the radio gain, 6 and 7 the
        // audiophile gain; the rest is compared along. A missing or cut tag gives an empty string.
        const size_t at = mp3.find("LAME");
        return at == std::string::npos || at + 23 > mp3.size() ? std::string() : mp3.substr(at + 11, 12);
    };
    const std::string ours = replayGain(ReadFile(folder + "/ours.mp3"));
    const std::string reference = replayGain(ReadFile(folder + "/lame.mp3"));
    // Without this, two files lacking the tag would compare equal as empty strings.
    ASSERT_EQ(ours.size(), 12u);
    EXPECT_EQ(ours, reference);
    // The field is stored high byte first, and the casts keep a negative char from spreading its
    // sign. The top three bits say which gain it is and the low nine hold its size in tenths of a
    // dB: 0x2E3A gives 1 and 58.
    const auto radio = static_cast<uint8_t>(ours[4]) << 8 | static_cast<uint8_t>(ours[5]);
    EXPECT_EQ(radio >> 13, 1) << "a radio (track) gain is set";
    EXPECT_NE(radio & 0x1ff, 0) << "with a value";
}

// 64 KiB per file (a full disk as the writer sees it): the conversion fails with the reason,
// and the older MP3 is still there, whole.
TEST(ConvertCommand, AFullDiskKeepsTheOlderMp3AndLeavesNoPartBehind) {
    const std::string folder = MakeTempFolder();
    toneFile(folder, "in.wav", Layout::Plain, Samples::Pcm16, 2, 48000, 3.0);  // 120 KB as MP3
    WriteFile(folder + "/out.mp3", kOlderMp3);
    // Ignoring XFSZ carries over the exec, so passing the limit makes the write fail with "File
    // too large" instead of killing the program. The last "bash" fills $0, so "$@" is the program
    // and its arguments. The input is written outside the shell, free of the limit.
    const ProgramResult r =
        convert("in.wav", "out.mp3", folder, {"/bin/bash", "-c", "ulimit -f 64; trap '' XFSZ; exec \"$@\"", "bash"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write 'out.mp3': File too large"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(folder + "/out.mp3"), kOlderMp3);
    EXPECT_EQ(strayFiles(folder, {"in.wav", "out.mp3"}), std::vector<std::string>{});
}

// Killed while it encodes: the file under the output name is still the older one.
TEST(ConvertCommand, AKillDuringTheConversionKeepsTheOlderMp3) {
    const std::string folder = MakeTempFolder();
    // Twenty seconds of sound give the loop below time to catch the program at work.
    toneFile(folder, "in.wav", Layout::Plain, Samples::Pcm16, 2, 48000, 20.0);
    WriteFile(folder + "/out.mp3", kOlderMp3);
    // argv needs writable char pointers, so these are plain strings that live as long as the
    // array.
    std::string program = QDJ_PROGRAM, command = "convert", in = folder + "/in.wav", out = folder + "/out.mp3";
    char* argv[] = {program.data(), command.data(), in.data(), out.data(), nullptr};
    pid_t pid = 0;
    // Spawned directly because the test needs the pid while the program runs. The call returns the
    // error number itself, 0 for success.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Kill at the first sign of output: a new file beside it, or the old one touched.
    bool killed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!killed && std::chrono::steady_clock::now() < deadline) {
        // Also true once a finished program has replaced the old file. The kill then comes too
        // late, and the WIFSIGNALED check below fails the test rather than letting it pass without
        // a real kill. The pid cannot have been reused by then, as the child is not waited for
        // until after the loop.
        if (!strayFiles(folder, {"in.wav", "out.mp3"}).empty() || ReadFile(out) != kOlderMp3) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Checked after the wait, so a failure here leaves no zombie behind.
    ASSERT_TRUE(killed);
    ASSERT_TRUE(WIFSIGNALED(status)) << "killed before it finished";
    // Read once the child is gone. Stray files are not checked, since SIGKILL gives a program no
    // chance to remove its temporary output.
    EXPECT_EQ(ReadFile(out), kOlderMp3);
}

}  // namespace
