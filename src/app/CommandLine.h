#pragma once
// The program's command line: what to run and how.

#include <cstdint>
#include <optional>
#include <string>

#include "app/ExtraScenes.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/SystemLanguage.h"

struct AppOptions {
    bool headless = false;
    int fps = 60;
    int width = 1920;
    int height = 1080;
    bool sizeGiven = false;  // a window opens at --size, else at its own default
    uint32_t seed = 0;
    std::optional<int> frames;  // run this many frames, then quit
    std::string script;         // scenario file (implies headless)
    std::string dataDir;
    std::string assetsDir;
    std::string logFile;
    std::optional<engine::SystemLanguage> language;
    int scene = 0;
    std::string testScene;                     // --test-scene: one of extraScenes
    const ExtraScenes* extraScenes = nullptr;  // the testbed's scenes; none in the program
    std::string audioOut;   // headless: the output mix as a 16-bit WAV
    bool verbose = false;   // -v: echo the log on stderr in scenario runs too
    bool echoLog = true;    // the log also goes to stderr (not in scenario runs unless verbose)
    engine::ServiceSettings services;
};

struct CommandLineResult {
    bool run = false;  // false: exit at once with exitCode (help shown, or a bad argument)
    int exitCode = 0;
    AppOptions options;
};

// Parses argv. --help prints to stdout (exit 0); a bad argument prints one line to stderr (exit 2).
// withTestScenes: the testbed's hidden --test-scene option is accepted.
CommandLineResult ParseCommandLine(int argc, const char* const* argv, bool withTestScenes = false);

// Exit code for bad arguments and unreadable files.
constexpr int kExitUsage = 2;
