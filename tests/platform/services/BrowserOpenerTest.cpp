/*
 * Checks which addresses the opener accepts, what it records and logs, and how it starts the
 * external program. The opener's request list, launcher and launch switch are shared by the whole
 * process, so the fixture resets all three around each test. With launching off, an accepted Open
 * is only recorded and no browser starts. The last two tests switch launching on and point it at a
 * script or at a program that doesn't exist.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/BrowserOpener.h"

using engine::BrowserOpener;

namespace {

class BrowserOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        BrowserOpener::ClearRequests();
        BrowserOpener::SetLaunchEnabled(false);
        BrowserOpener::SetLauncher("xdg-open");
    }
    // Resetting afterwards too keeps a test's launcher and launch switch from reaching later
    // tests, even when a failed ASSERT ends the test early.
    void TearDown() override { SetUp(); }
};

// mkdtemp replaces the six X characters in place, so the pattern must be writable and end in them.
// On success it holds the new folder's path; on failure the result is empty, which the caller
// asserts against.
std::string tempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qdj-browser-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : "";
}

// A file that can't be opened reads as an empty string, so a launcher that wrote nothing shows up
// as a failed comparison.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The scheme matches in either letter case, and a host must remain once user name and port are set
// aside. Spaces, control characters, double quotes, braces, bars and backticks are refused, while
// semicolons, dollars and parentheses pass.
TEST_F(BrowserOpenerTest, AcceptsOnlyHttpAndHttpsWithAHost) {
    struct Case {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://quorvix.example/privacy", true},
        {"http://quorvix.example", true},
        {"HTTPS://Quorvix.Example/Privacy?x=1#top", true},
        {"https://user@quorvix.example:8443/p", true},
        {"https://quorvix.example/a;b$(touch%20x)", true},  // no shell: these are just characters
        {"", false},
        {"https://", false},
        {"https:///path", false},
        {"https://user@/path", false},
        {"https://:80/", false},
        {"quorvix.example/privacy", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:dj@quorvix.example", false},
        {"ftp://quorvix.example", false},
        {"-https://quorvix.example", false},
        {" https://quorvix.example", false},
        {"https://quorvix.example/a b", false},
        {"https://quorvix.example/\n--new-window", false},
        {"https://quorvix.example/\t", false},
        {"https://quorvix.example/a>b", false},
        {"https://quorvix.example/\"onclick", false},
        {"https://quorvix.example/{x}", false},
        {"https://quorvix.example/a|b", false},
        {"https://quorvix.example/`id`", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserOpener::IsOpenable(c.url), c.openable) << c.url;
}

TEST_F(BrowserOpenerTest, RecordsAcceptedRequestsAndRefusesTheRest) {
    // Capturing has to start before the first Open, or its log line would be missed.
    engine::LogCapture log;
    EXPECT_TRUE(BrowserOpener::Open("https://quorvix.example/privacy"));
    EXPECT_FALSE(BrowserOpener::Open("file:///etc/passwd"));
    EXPECT_FALSE(BrowserOpener::Open("https://quorvix.example/\x1b[2J"));
    EXPECT_TRUE(BrowserOpener::Open("http://quorvix.example/games"));
    EXPECT_EQ(BrowserOpener::Requests(),
              (std::vector<std::string>{"https://quorvix.example/privacy", "http://quorvix.example/games"}));
    EXPECT_TRUE(log.contains("Browser: open https://quorvix.example/privacy (recorded"));
    EXPECT_TRUE(log.contains("Browser: refused to open 'file:///etc/passwd'"));
    // A refused address reaches the log without its control characters.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

// The script writes its argument count, then each argument on its own line. The expected text is
// therefore 1 and the unchanged address: a split would raise the count, and an expansion would
// alter the text.
TEST_F(BrowserOpenerTest, LauncherGetsTheAddressAsItsOnlyArgument) {
    const std::string folder = tempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string launcher = folder + "/launcher.sh";
    const std::string out = folder + "/args.txt";
    {
        // The inner block closes the file, so the script is complete on disk before it is run.
        std::ofstream script(launcher);
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out << "'\n";
    }
    // A file made by ofstream has no execute permission, and the launch needs it.
    chmod(launcher.c_str(), 0755);
    BrowserOpener::SetLauncher(launcher);
    BrowserOpener::SetLaunchEnabled(true);

    const std::string url = "https://quorvix.example/p?q='x';touch$(printf%20x)" + folder + "/pwned&r=$(id)*";
    ASSERT_TRUE(BrowserOpener::Open(url));
    // The script is a separate process, so its output can be read only after it has ended.
    BrowserOpener::WaitForLaunchers();
    EXPECT_EQ(readAll(out), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/pwned"));
    std::filesystem::remove_all(folder);
}

TEST_F(BrowserOpenerTest, AMissingLauncherIsAWarningNotACrash) {
    engine::LogCapture log;
    BrowserOpener::SetLauncher("/no/such/launcher-qdj");
    BrowserOpener::SetLaunchEnabled(true);
    // The address itself is acceptable; false here reports that the program could not be started.
    EXPECT_FALSE(BrowserOpener::Open("https://quorvix.example/"));
    EXPECT_TRUE(log.contains("Browser: cannot start /no/such/launcher-qdj"));
}
