// The program's entry, shared by quorvix-dj and the tests' testbed. See README.md for the
// command line and the scenario commands.
#include "app/ProgramMain.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "app/AppHost.h"
#include "app/CommandLine.h"
#include "app/ScenarioRunner.h"
#include "app/ScenarioScript.h"
#include "recording/WavToMp3.h"

namespace {

bool readFile(const std::string& path, std::string& text) {
    std::error_code ec;
    // The error_code overload makes a missing path return false instead of throwing, and
    // directories are refused before a stream is opened on them.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    // An empty file sets the fail bit on buffer, not on in, so it counts as read, with empty text.
    return !in.bad();
}

// quorvix-dj convert IN.wav OUT.mp3: the recorder's conversion on any WAV file, at 320 kbit/s.
int convert(int argc, char** argv) {
    // The program name, "convert" and the two paths make four.
    if (argc != 4) {
        std::fprintf(stderr, "usage: quorvix-dj convert IN.wav OUT.mp3\n");
        return kExitUsage;
    }
    try {
        WavToMp3::WaveToMP3(argv[2], argv[3], 320);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvix-dj: %s\n", e.what());
        return 1;
    }
    return 0;
}

int run(int argc, char** argv, const ExtraScenes* extraScenes) {
    // Looked at before option parsing, which knows no such command; it must be the first word.
    if (argc >= 2 && std::string_view(argv[1]) == "convert") return convert(argc, argv);
    CommandLineResult commandLine = ParseCommandLine(argc, argv, extraScenes != nullptr);
    if (!commandLine.run) return commandLine.exitCode;
    // The parser is told only whether extra scenes exist, so the pointer is filled in here, before
    // the host is created from options.
    commandLine.options.extraScenes = extraScenes;
    const AppOptions& options = commandLine.options;

    // The whole scenario is read and checked before anything starts.
    ScenarioScript script;
    if (!options.script.empty()) {
        std::string text;
        if (!readFile(options.script, text)) {
            std::fprintf(stderr, "quorvix-dj: cannot read the scenario file %s\n", options.script.c_str());
            return kExitUsage;
        }
        try {
            script = ScenarioScript::Parse(text, options.fps);
        } catch (const ScenarioError& e) {
            // A malformed scenario ends with kScenarioFailed, while an unreadable file ends with
            // kExitUsage.
            std::fprintf(stderr, "%s:%d: %s\n", options.script.c_str(), e.line(), e.what());
            return kScenarioFailed;
        }
    }

    InstallInterruptHandlers();
    std::string error;
    int exitCode = 0;
    auto host = AppHost::Create(options, error, exitCode);
    // On failure the message and the exit code both come from Create.
    if (!host) {
        std::fprintf(stderr, "quorvix-dj: %s\n", error.c_str());
        return exitCode;
    }
    if (!options.script.empty()) return ScenarioRunner(*host, options.script).Run(script);
    return host->Run();
}

}  // namespace

int ProgramMain(int argc, char** argv, const ExtraScenes* extraScenes) {
    // The last stop for exceptions from startup, conversion or the run: one line on stderr and
    // exit code 1.
    try {
        return run(argc, argv, extraScenes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvix-dj: %s\n", e.what());
        return 1;
    }
}
