#pragma once
// Runs the quorvix-dj program as a child process and collects what it did.

#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;  // -1: did not exit normally
    std::string out;
    std::string err;
};

struct ProgramRun {
    std::vector<std::string> args;
    // Run through this program first (e.g. xvfb-run), with its own arguments before ours.
    std::vector<std::string> wrapper;
    std::string workingDirectory;          // empty: the test's own
    std::vector<std::string> setEnv;       // "NAME=value"
    std::vector<std::string> unsetEnv;     // names
    // Runs with --test-scene go to the testbed (the program plus the tests' scenes); this keeps
    // them on the shipped program, which has no such option.
    bool shippedProgram = false;
};

ProgramResult RunProgram(const ProgramRun& run);

// A fresh empty folder under the test temp folder, removed when the test process ends (kept
// when QDJ_KEEP_TEST_FOLDERS is set).
std::string MakeTempFolder();
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
