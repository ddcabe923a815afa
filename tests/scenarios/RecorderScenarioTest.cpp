// The mix recorder through the real program: what lands on disk, how a recording ends, and a
// full disk. Scripts written here, run headless, checked through the files, the dump and the log.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/ProgramRunner.h"
#include "scenarios/ScenarioSupport.h"

using nlohmann::json;
namespace fs = std::filesystem;

// Drives the record button by script and compares three views of the outcome: the RecordingUnit
// state in a dump, the bytes and decoded samples of effect.wav, and the decoded effect.mp3. Runs
// started with runScript have exited by the time it returns, so their files are final when the
// helpers read them; the kill test spawns the program itself, because it has to end it mid-run.
// Checks that need soxi, ffprobe, ffmpeg or the generated loops are left out where those are
// missing.
extern char** environ;

namespace {

using RecorderRun = scenario::Run;

// A run on the play screen.
RecorderRun runScript(const std::string& script, std::string dataFolder = "", std::vector<std::string> wrapper = {},
                      std::vector<std::string> extra = {}) {
    scenario::Options options;
    options.args = {"--scene", "2"};
    // Extra arguments follow the scene in the caller's order; RunScript puts --script and
    // --data-dir ahead of both.
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    // An empty name makes RunScript use a data folder inside its own fresh folder.
    options.data = std::move(dataFolder);
    options.wrapper = std::move(wrapper);
    return scenario::RunScript(script, std::move(options));
}

// The result is a reference into the dump that was passed in. With a temporary dump it must be
// copied or compared within the same statement, as the callers do with `const json r =
// recorder(run.dump())`; a reference kept longer would dangle.
const json& recorder(const json& dump) {
    for (const auto& o : dump["objects"])
        if (o["components"].contains("RecordingUnit")) return o["components"]["RecordingUnit"];
    // A static null outlives the call, so the failure path can return a reference too. Indexing it
    // by key then throws, as the library does for a const value that is not an object.
    static const json none;
    ADD_FAILURE() << "no RecordingUnit in the dump";
    return none;
}

// A file that cannot be opened gives an empty vector, not an error, so callers assert a size above
// 44 before they look into the header.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Puts four bytes together with the lowest first, as RIFF stores its numbers: 80 BB 00 00 is 128 +
// (187 << 8) = 48000. The last byte is widened to unsigned first, because 0x80 or more shifted by
// 24 does not fit an int. The caller makes sure that at + 3 lies inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Runs a shell command; its stdout, or "" when it failed.
std::string shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // pclose waits for the command and returns its status. A tool that is not installed makes the
    // command fail, so it gives "" here, which the callers use to leave out a check.
    return ::pclose(pipe) == 0 ? out : "";
}

// All zeros stand for a file that could not be opened. A frame is one sample of every channel,
// while rms runs over the samples of all channels together.
struct Audio {
    int rate = 0, channels = 0;
    sf_count_t frames = 0;
    double rms = 0;
};
Audio readAudio(const std::string& path) {
    Audio a;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return a;
    a.rate = info.samplerate;
    a.channels = info.channels;
    // sf_readf_float counts in frames, so the buffer needs 4096 times the channels: 8192 floats
    // for stereo.
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    double sum = 0;
    // The length is the sum of the frames really decoded, not the number the header announces in
    // info.frames.
    for (sf_count_t n; (n = sf_readf_float(f, block.data(), 4096)) > 0;) {
        a.frames += n;
        for (sf_count_t i = 0; i < n * info.channels; ++i) sum += block[static_cast<size_t>(i)] * block[static_cast<size_t>(i)];
    }
    sf_close(f);
    // Without frames rms stays 0 instead of becoming a division by zero.
    if (a.frames > 0) a.rms = std::sqrt(sum / static_cast<double>(a.frames * a.channels));
    return a;
}

// One loop stands for the whole generated set. Without it the decks have nothing to play, so
// checks of loudness ask here first.
bool haveLoops() { return fs::exists(std::string(QDJ_GENERATED_ASSETS) + "/audio/house_melody.wav"); }

TEST(RecorderScenario, OneSecondStereoRecordingGivesAMatchingWavAndA320kMp3) {
    const RecorderRun run = runScript(
        "tap Canvas/DiscLeft/PlayStop\n"
        "wait 0.5\n"
        "tap Canvas/RecButton\n"
        "frames 58\n"  // with the two frames of each tap: 60 frames of recording at 60 fps
        "tap Canvas/RecButton\n"
        "frames 2\n"
        "dump dump.json\n"
        "wait 0.3\n"  // the popup slides away first
        "tap Canvas/ShareButton\n"
        "frames 2\n"
        "dump shared.json\n");
    const std::string wav = run.data + "/effect.wav", mp3 = run.data + "/effect.mp3";
    const auto bytes = readBytes(wav);
    // The samples start after a 44-byte header; stopping here keeps the header reads below inside
    // the vector.
    ASSERT_GT(bytes.size(), 44u);
    // The RIFF size leaves out its own first 8 bytes and the data size leaves out the whole
    // header. One second of sound is 192000 bytes, so the file has 192044, offset 4 holds 192036
    // and offset 40 holds 192000.
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8) << "RIFF size";
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44) << "data size: every counted block is in the file";
    EXPECT_EQ(bytes[22], 2) << "stereo";
    EXPECT_EQ(le32(bytes, 24), 48000u);
    // 48000 frames of two channels at two bytes each are 192000 bytes a second. The tolerance of
    // 0.05 s is three program frames at 60 fps.
    const double seconds = (bytes.size() - 44) / 192000.0;
    EXPECT_NEAR(seconds, 1.0, 0.05);

    const std::string soxi = shell("soxi -D '" + wav + "' 2>/dev/null");
    if (!soxi.empty()) {
        EXPECT_NEAR(std::stod(soxi), seconds, 1e-3) << "soxi agrees";
    }
    const std::string probe = shell("ffprobe -v error -select_streams a -show_entries stream=bit_rate,sample_rate -of csv=p=0 '" + mp3 + "' 2>/dev/null");
    if (!probe.empty()) {
        EXPECT_NE(probe.find("320000"), std::string::npos) << probe;
    }
    if (!shell("command -v ffmpeg").empty()) {
        // Errors are sent to stdout, and the closing echo makes the command succeed whatever
        // ffmpeg returned, so shell passes the text on instead of "". Exactly "done" means that
        // ffmpeg had nothing to report.
        const std::string errors = shell("ffmpeg -v error -i '" + mp3 + "' -f null - 2>&1; echo done");
        EXPECT_EQ(errors, "done\n") << "decodes cleanly";
    }

    const Audio w = readAudio(wav), m = readAudio(mp3);
    EXPECT_EQ(m.rate, 48000);
    EXPECT_EQ(m.channels, 2);
    // 48 frames are one millisecond at 48000 Hz.
    EXPECT_NEAR(static_cast<double>(m.frames), static_cast<double>(w.frames), 48.0) << "the same duration";
    if (haveLoops()) {
        ASSERT_GT(w.rms, 0.01) << "the deck is in the recording";
        // The ratio in decibels: 0.5 dB lets the levels differ by about 6 percent. The assertion
        // before it keeps silence out of the division.
        EXPECT_NEAR(20 * std::log10(m.rms / w.rms), 0.0, 0.5) << "the MP3 as loud as the WAV";
    }

    const json r = recorder(run.dump());
    EXPECT_EQ(r["IsRecording"], false);
    EXPECT_EQ(r["IsSaving"], false);
    EXPECT_EQ(r["enableShare"], true);
    EXPECT_EQ(r["lastToast"], "can_share");
    EXPECT_EQ(r["samplesCounter"], 0);
    // The share tap hands the MP3 and the share text to the share sheet.
    json requests;
    const json shared = run.dump("shared.json");
    for (const auto& o : shared["objects"])
        if (o["components"].contains("Share")) requests = o["components"]["Share"]["requests"];
    // Without a Share component requests stays null, whose size is 0, so the test stops here
    // instead of indexing into nothing.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["files"], json::array({mp3}));
    const std::string text = requests[0]["text"];
    EXPECT_NE(text.find(" #quorvixplay https://quorvix.example/dj"), std::string::npos) << text;
    // A position above 0 means that some text stands before the tag. A missing tag would give
    // npos, which is also above 0, but the expectation before this one already rules that out.
    EXPECT_GT(text.find(" #quorvixplay"), 0u) << "the localized share text first";
}

TEST(RecorderScenario, StoppingTheLastDeckEndsAndConverts) {
    const RecorderRun run = runScript(
        "tap Canvas/DiscLeft/PlayStop\n"
        "tap Canvas/DiscRight/PlayStop\n"
        "wait 0.2\n"
        "tap Canvas/RecButton\n"
        "wait 0.5\n"
        "tap Canvas/DiscLeft/PlayStop\n"
        "wait 0.2\n"
        "dump one.json\n"
        "tap Canvas/DiscRight/PlayStop\n"
        "frames 2\n"
        "dump dump.json\n"
        "expect Canvas/RecButton inactive\n"
        "expect Canvas/ShareButton active\n");
    EXPECT_EQ(recorder(run.dump("one.json"))["IsRecording"], true) << "one deck still plays";
    const json r = recorder(run.dump());
    EXPECT_EQ(r["IsRecording"], false);
    EXPECT_EQ(r["lastToast"], "can_share");
    const Audio m = readAudio(run.data + "/effect.mp3");
    // Two frames for the record tap, 30 for the half second, two for the left deck's tap and 12
    // for 0.2 s make 46 frames, or 0.767 s at 60 fps.
    EXPECT_NEAR(m.frames / 48000.0, 0.77, 0.05) << "until the frame the second deck stopped";
}

TEST(RecorderScenario, ThirtySecondsEndItByItself) {
    const RecorderRun run = runScript(
        "tap Canvas/DiscLeft/PlayStop\n"
        "frames 1\n"
        "tap Canvas/RecButton\n"
        "wait 12.5\n"
        "dump twelve.json\n"
        "wait 17.4\n"
        "dump during.json\n"
        "wait 0.2\n"
        "dump dump.json\n");
    // The tap's two frames and both waits put this dump at about 29.93 s, just short of the limit;
    // the next wait of 0.2 s crosses it.
    EXPECT_EQ(recorder(run.dump("during.json"))["IsRecording"], true);
    // The elapsed time shows against the limit while it runs, and goes with the recording.
    const auto time = [&](const std::string& name) {
        // The dump is local to the lambda, so the component is returned as a copy.
        const json dump = run.dump(name);
        for (const auto& o : dump["objects"])
            if (o["path"] == "Canvas/RecordingTime") return o["components"]["RecordingTimeView"];
        ADD_FAILURE() << "no Canvas/RecordingTime";
        return json();
    };
    EXPECT_EQ(time("twelve.json")["shown"], true);
    EXPECT_EQ(time("twelve.json")["text"], "0:12 / 0:30");
    EXPECT_NEAR(time("twelve.json")["fill"].get<double>(), 12.5 / 30, 0.01);
    EXPECT_EQ(time("during.json")["text"], "0:29 / 0:30");
    EXPECT_EQ(time("dump.json")["shown"], false);
    const json r = recorder(run.dump());
    EXPECT_EQ(r["IsRecording"], false);
    EXPECT_EQ(r["lastToast"], "can_share");
    const Audio w = readAudio(run.data + "/effect.wav");
    EXPECT_GE(w.frames, 30 * 48000);
    // A program frame at 60 fps is 800 audio frames, so the bound of 1600 leaves room for two past
    // the limit.
    EXPECT_LT(w.frames, 30 * 48000 + 48000 / 30) << "stopped in the first frame past 30 s";
}

TEST(RecorderScenario, ADeniedPermissionLeavesEverythingAsItWasAndSaysWhy) {
    const RecorderRun run = runScript(
        "tap Canvas/DiscLeft/PlayStop\n"
        "frames 1\n"
        "tap Canvas/RecButton\n"
        "frames 3\n"
        "tap Canvas/RecButton\n"
        "frames 3\n"
        "dump dump.json\n"
        "expect Canvas/RecButton active\n"
        "expect Canvas/ShareButton inactive\n",
        "", {}, {"--permission", "deny"});
    // The script taps twice, so the button has to stay usable after the first refusal as well.
    const json r = recorder(run.dump());
    EXPECT_EQ(r["IsRecording"], false);
    EXPECT_EQ(r["lastToast"], "permission_denied") << "a toast says that recording needs the permission";
    EXPECT_FALSE(fs::exists(run.data + "/effect.wav"));
}

// A 320 KB tmpfs on a folder where mounting is allowed, unmounted when the test ends however it
// ends (a failed assertion or a dump that cannot be read would otherwise leave it mounted).
struct TinyTmpfs {
    // A failed mount is no test failure: mounted is then false and the caller takes another way.
    // Setting QDJ_NO_MOUNT forces that way even where mounting is allowed.
    explicit TinyTmpfs(std::string at)
        : path(std::move(at)),
          mounted(!std::getenv("QDJ_NO_MOUNT") && ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=320k") == 0) {}
    ~TinyTmpfs() {
        if (mounted) ::umount(path.c_str());
    }
    // A copy would unmount the same folder a second time.
    TinyTmpfs(const TinyTmpfs&) = delete;
    TinyTmpfs& operator=(const TinyTmpfs&) = delete;
    // path must stay declared before mounted: members are initialised in this order, and the mount
    // call reads path.
    const std::string path;
    const bool mounted;
};

// A data folder that fills up: a tiny tmpfs where mounting is allowed, else a file-size limit.
TEST(RecorderScenario, AFullDiskEndsInSaveErrorAndTheNextRecordingWorks) {
    // Three seconds need about 576000 bytes. The tmpfs holds 327680 and the file limit is 262144,
    // so the disk is full after less than two seconds either way. The second recording, about a
    // third of a second, needs some 64000 bytes and fits.
    const std::string script =
        "tap Canvas/DiscLeft/PlayStop\n"
        "frames 1\n"
        "tap Canvas/RecButton\n"
        "wait 3\n"
        "dump full.json\n"
        "tap Canvas/RecButton\n"  // a fresh recording empties the file first: room again
        "wait 0.3\n"
        "tap Canvas/RecButton\n"
        "frames 2\n"
        "dump dump.json\n";
    // Has to live until the last check, since unmounting takes the recorded files with it.
    const TinyTmpfs tmpfs(MakeTempFolder());
    RecorderRun run;
    // With the mount only the data folder is short of room; script and dumps stay in RunScript's
    // own folder outside it. In the other branch the final "bash" becomes $0 and the program's
    // command line becomes "$@"; the limit and the ignored signal survive the exec.
    if (tmpfs.mounted) {
        run = runScript(script, tmpfs.path + "/data");
    } else {
        // 256 KiB per file; a write past it fails (SIGXFSZ ignored, as the program would see).
        run = runScript(script, "", {"/bin/bash", "-c", "ulimit -f 256; trap '' XFSZ; exec \"$@\"", "bash"});
    }
    const json full = recorder(run.dump("full.json"));
    EXPECT_EQ(full["IsRecording"], false) << "a block that cannot be written ends the recording";
    EXPECT_EQ(full["IsSaving"], false);
    EXPECT_EQ(full["lastToast"], "save_error");
    EXPECT_EQ(full["enableShare"], false);
    EXPECT_NE(ReadFile(run.data + "/quorvix-dj.log").find("Stream overflow"), std::string::npos);
    const json next = recorder(run.dump());
    EXPECT_EQ(next["lastToast"], "can_share") << "the app keeps working";
    EXPECT_EQ(next["enableShare"], true);
    // The header has to describe the second recording alone, with nothing left of the size of the
    // failed one.
    const auto bytes = readBytes(run.data + "/effect.wav");
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);
}

// The record button clicks, and the mute cuts the click off with a short fade: none of it is in
// the recording. Two runs, alike but for the interface sounds (switched off a second before in
// the second), record the same samples.
TEST(RecorderScenario, TheRecordButtonsClickIsNotInTheRecording) {
    if (!haveLoops()) GTEST_SKIP() << "no generated loops";
    const std::string record =
        "tap Canvas/DiscLeft/PlayStop\n"
        "wait 0.5\n"
        "tap Canvas/RecButton\n"
        "wait 0.5\n"
        "tap Canvas/RecButton\n"
        "frames 3\n";
    const RecorderRun clicked = runScript(record);
    const RecorderRun silent = runScript("tap Canvas/SoundButton\nwait 1\n" + record);
    const auto a = readBytes(clicked.data + "/effect.wav"), b = readBytes(silent.data + "/effect.wav");
    // Four bytes a frame and 4800 frames: at least a tenth of a second to compare. The equal sizes
    // asserted next keep b[i] in range in the loop.
    ASSERT_GT(a.size(), 44u + 4 * 4800u);
    ASSERT_EQ(a.size(), b.size());
    // The size itself means "no difference found", and the loop stops at the first byte that
    // differs. A difference at byte 1244 would be reported as frame 300.
    size_t firstDifference = a.size();
    for (size_t i = 44; i < a.size() && firstDifference == a.size(); ++i)
        if (a[i] != b[i]) firstDifference = i;
    EXPECT_EQ(firstDifference, a.size()) << "differs from frame " << (firstDifference - 44) / 4;
}

// Killed while recording: the header was made true within the last second, so the WAV reads.
TEST(RecorderScenario, AKillDuringARecordingLeavesAReadableWav) {
    const std::string folder = MakeTempFolder(), data = folder + "/data";
    WriteFile(folder + "/script.scn",
              "tap Canvas/DiscLeft/PlayStop\n"
              "frames 1\n"
              "tap Canvas/RecButton\n"
              "wait 2.5\n"
              "dump recording.json\n"
              "wait 3600\n");
    // argv points into these strings, so args must stay alive and unchanged until the spawn has
    // been made.
    std::vector<std::string> args = {QDJ_PROGRAM, "--script", folder + "/script.scn", "--data-dir", data, "--scene", "2"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The script names its dump without a folder, so the child has to start in this one for
    // recording.json to land where the loop below looks.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The dump's appearance is the signal that 2.5 s of recording have passed in the script. The
    // long wait after it keeps the program alive for the kill, and the deadline ends the loop if
    // the dump never comes.
    while (!fs::exists(folder + "/recording.json") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Fails if the program ended by itself before the signal reached it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "killed mid-run";
    const auto bytes = readBytes(data + "/effect.wav");
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_GE(le32(bytes, 40), 2u * 192000u) << "two whole seconds declared";
    // Blocks written after the last header update are in the file but not yet counted, so the file
    // may be longer than declared, never shorter.
    EXPECT_LE(le32(bytes, 40), bytes.size() - 44);
    const Audio w = readAudio(data + "/effect.wav");
    EXPECT_GE(w.frames, 2 * 48000);
    const std::string soxi = shell("soxi -D '" + data + "/effect.wav' 2>/dev/null");
    // The tool is looked up separately because here an empty answer from soxi must count as a
    // failure to read the file, not as a missing tool.
    if (!shell("command -v soxi").empty()) {
        ASSERT_FALSE(soxi.empty()) << "sox reads it";
        EXPECT_GE(std::stod(soxi), 2.0);
    }
}

// The program ends in the frame after a recording stops: the conversion still finishes, is
// reported as finished, and the shutdown logs no error.
TEST(RecorderScenario, QuittingRightAfterAStopFinishesTheMp3WithoutErrors) {
    const RecorderRun run = runScript(
        "tap Canvas/DiscLeft/PlayStop\n"
        "wait 0.5\n"
        "tap Canvas/RecButton\n"
        "wait 1\n"
        "tap Canvas/RecButton\n"
        "quit\n");
    const std::string log = ReadFile(run.data + "/quorvix-dj.log");
    // A build without generated loops reports each missing clip at start: those are not the
    // shutdown's errors.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("error:") != std::string::npos && line.find("not found") == std::string::npos)
            ADD_FAILURE() << "an error in the log: " << line;
    // The script quits without a dump, so the log has to show that the conversion ended.
    EXPECT_NE(log.find("recording: converted"), std::string::npos) << log;
    EXPECT_EQ(log.find("conversion failed"), std::string::npos);
    const Audio m = readAudio(run.data + "/effect.mp3");
    EXPECT_NEAR(m.frames / 48000.0, 1.0, 0.1) << "the whole MP3";
}

}  // namespace
