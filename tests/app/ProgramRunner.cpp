/*
 * Starts the program under test as a child process, waits for it to end and hands back its exit
 * code and all it wrote. RunProgram gives each run a fresh folder, sends the child's stdout and
 * stderr to files there and reads them after the wait, so a talkative child cannot block on a full
 * pipe. Folders made here go into one list for the whole process, which is cleared from disk at
 * its end.
 */
#include "ProgramRunner.h"

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

// Every folder a test process made, removed when it ends (a full suite makes hundreds), unless
// QDJ_KEEP_TEST_FOLDERS is set to look at them afterwards.
class TempFolders {
public:
    ~TempFolders() {
        if (std::getenv("QDJ_KEEP_TEST_FOLDERS")) return;
        for (const std::string& folder : folders_) {
            std::error_code ignored;
            // The error_code overload reports a failed removal without throwing; an exception
            // leaving a destructor would end the process.
            std::filesystem::remove_all(folder, ignored);
        }
    }
    void Add(const std::string& folder) { folders_.push_back(folder); }

private:
    std::vector<std::string> folders_;
};

TempFolders& tempFolders() {
    static TempFolders folders;
    return folders;
}

}  // namespace

std::string MakeTempFolder() {
    std::string pattern = testing::TempDir() + "qdj-app-XXXXXX";
    // mkdtemp replaces the six X in place, so afterwards the string holds the real folder name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    tempFolders().Add(pattern);
    return pattern;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

ProgramResult RunProgram(const ProgramRun& run) {
    const std::string folder = MakeTempFolder();
    const std::string outPath = folder + "/stdout", errPath = folder + "/stderr";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // An inherited entry is left out if its name is unset or set anew: with LANG=C in setEnv,
        // the child gets no second LANG from the test's own environment.
        bool drop = false;
        for (const auto& u : run.unsetEnv) drop = drop || u == name;
        for (const auto& s : run.setEnv) drop = drop || s.substr(0, s.find('=')) == name;
        if (!drop) env.push_back(entry);
    }
    for (const auto& s : run.setEnv) env.push_back(s);

    std::vector<std::string> args = run.wrapper;
    const bool testScene = std::find(run.args.begin(), run.args.end(), "--test-scene") != run.args.end();
    args.push_back(testScene && !run.shippedProgram ? QDJ_TESTBED : QDJ_PROGRAM);
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv, envp;
    // argv and envp point into args and env, so neither vector may change before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in order, so the output files are opened before the child changes its
    // folder.
    if (!run.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, run.workingDirectory.c_str());
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first word must be a path.
    const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error(std::string("cannot start the program: ") + std::strerror(spawned));

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    ProgramResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}
