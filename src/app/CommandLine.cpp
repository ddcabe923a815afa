/*
 * Turns argv into an AppOptions and a decision to run or to exit with a code. The options are
 * registered with CLI11, which writes straight into the result's fields, so an option that is not
 * given keeps its struct default. Before CLI11 parses, a scan of argv catches an option that would
 * swallow the next option as its value. After the parse, texts that need conversion are turned
 * into numbers or enums, and combinations that no single option's check can see are tested. Bad
 * arguments print one line on stderr and end with kExitUsage.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <utility>

#include "scenes/play/PlayKeys.h"

namespace {

// The play screen's keys, as the help popup lists them (the manual page is made from this).
std::string keysHelp() {
    std::string text = "Keys on the play screen:\n";
    for (const playscreen::KeyHelpRow& row : playscreen::PlayKeyRows()) {
        std::string keys = row.keys;
        // Plain words where the popup shows arrows and an ellipsis.
        for (const auto& [glyph, word] : {std::pair<std::string, std::string>{"\u2190", "Left"},
                                          {"\u2192", "Right"}, {"\u2026", "..."}}) {
            // Searching again from the start ends because no replacement word contains its glyph.
            for (size_t at = keys.find(glyph); at != std::string::npos; at = keys.find(glyph))
                keys.replace(at, glyph.size(), word);
        }
        // One space between the keys, so that the manual page (help2man) keeps them together:
        // wide gaps become commas, narrow ones single spaces.
        for (const auto& [gap, with] : {std::pair<std::string, std::string>{"   ", ", "}, {"  ", " "}}) {
            // Three spaces must be handled before two, or wide gaps would shrink and never become
            // commas. The search resumes after the inserted text: "A", four spaces, "B" first
            // becomes "A," with two spaces, and the second pass narrows that to "A, B".
            for (size_t at = keys.find(gap); at != std::string::npos; at = keys.find(gap, at + with.size()))
                keys.replace(at, gap.size(), with);
        }
        // A single space between the two arrows is not touched by the gap rules, so this pair gets
        // its comma here.
        if (keys == "Left Right") keys = "Left, Right";
        // Pads the keys to 26 characters: 10 characters get 16 spaces. Keys of 26 or more would
        // leave no gap, so they get two spaces and push their description to the right.
        text += "  " + keys + std::string(keys.size() < 26 ? 26 - keys.size() : 2, ' ') + row.english + "\n";
    }
    return text;
}

// "1280x720" -> width, height; an error text otherwise.
std::string parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x: for "1280x720" that is position 4, leaving "1280" and "720".
    const auto x = text.find('x');
    if (x == std::string::npos) return "--size: expected WIDTHxHEIGHT, e.g. 1920x1080, got '" + text + "'";
    try {
        size_t used = 0;
        const int w = std::stoi(text.substr(0, x), &used);
        // stoi stops quietly at the first character that is not a digit, so the count it used must
        // cover the whole part. In "1280px720" it uses 4 of 5 characters and the size is refused.
        if (used != x) throw std::invalid_argument("width");
        const std::string rest = text.substr(x + 1);
        const int h = std::stoi(rest, &used);
        if (used != rest.size()) throw std::invalid_argument("height");
        if (w < 1 || h < 1 || w > 16384 || h > 16384) return "--size: width and height must be 1 to 16384, got '" + text + "'";
        // Written after both numbers have passed, so a failed parse leaves the caller's width and
        // height as they were.
        width = w;
        height = h;
        return "";
    } catch (const std::exception&) {
        // Reached for text without a number, for trailing characters and for numbers too large for
        // int, so "99999999999x1" gets this message and not the range one.
        return "--size: expected WIDTHxHEIGHT, e.g. 1920x1080, got '" + text + "'";
    }
}

// A whole number from min to max; CLI11's own checks print their range with every digit of
// DBL_MAX.
CLI::Validator wholeNumber(long long min, long long max, const char* what) {
    // CLI11 takes an empty return as accepted and other text as the error. The lambda keeps the
    // pointer in what, not a copy of its text, so callers must pass something that outlives the
    // app, such as a literal.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            // strtoll reports overflow through errno but does not clear it on success, so an old
            // ERANGE would otherwise refuse a good number.
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            // Empty text needs its own test: strtoll reads nothing and end already points at the
            // terminator, which looks like a full match with value 0.
            if (text.empty() || *end != '\0' || errno == ERANGE || value < min || value > max)
                return std::string("expected ") + what + " from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", got '" + text + "'";
            return "";
        },
        "N");
}

// The option whose value is missing when `argv[i]` takes a value and the next word is another
// option (or there is none): CLI11 would take that option as the value.
std::string missingValue(const CLI::App& app, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        // Skips plain words, a lone "-" and "--name=value", which carries its value with it.
        if (word.size() < 2 || word[0] != '-' || word.find('=') != std::string::npos) continue;
        const CLI::Option* option = app.get_option_no_throw(word);
        if (!option || option->get_items_expected_max() == 0) continue;  // not ours, or a flag
        if (i + 1 == argc) return word + " needs a value";
        const std::string next = argv[i + 1];
        const std::string nextName = next.substr(0, next.find('='));
        // Only a registered option counts as a missing value, so "--seed -5" still passes -5 on to
        // CLI11. The name is cut at "=" so that "--script --size=800x600" is caught too.
        if (next.size() > 1 && next[0] == '-' && app.get_option_no_throw(nextName))
            return word + " needs a value, but the next word is the option " + nextName;
        // Steps over the value so that it is not examined as an option itself.
        ++i;  // the value
    }
    return "";
}

}  // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv, bool withTestScenes) {
    CommandLineResult result;
    // CLI11 holds references to these fields until the parse is done, so result must stay in place
    // while app is in use.
    AppOptions& o = result.options;
    engine::ServiceSettings& s = o.services;

    CLI::App app{"Quorvix DJ: two turntable decks, effect pads and a mix recorder.\n"
                 "Without options it opens a window on the first screen.",
                 "quorvix-dj"};
    app.get_formatter()->column_width(34);
    app.footer(keysHelp());

    // Received as text and converted after the parse; an empty string there means the option was
    // not given.
    std::string size, lang, rewarded, permission;
    app.add_flag("--headless", o.headless, "No window and no audio device; a fixed frame step");
    app.add_option("--fps", o.fps, "Headless frames per second: the fixed step is 1/N (default 60)")
        ->check(CLI::Range(1, 1000))->option_text("N");
    app.add_option("--size", size, "Screen size in pixels (headless default 1920x1080; a window opens "
                                   "at 1280x720 unless given)")
        ->option_text("WxH");
    app.add_option("--seed", o.seed, "Seed of the random source (reproducible runs; default 0)")->option_text("N");
    app.add_option("--frames", o.frames, "Run this many frames, then quit")
        ->check(wholeNumber(0, INT_MAX, "a whole number of frames"))->option_text("N");
    app.add_option("--script", o.script, "Run a scenario file headless and exit with its status")
        ->option_text("FILE");
    app.add_option("--data-dir", o.dataDir, "Data folder: settings, recordings, log "
                                            "(default $XDG_DATA_HOME/quorvix-dj)")
        ->option_text("DIR");
    app.add_option("--assets", o.assetsDir, "Assets folder (default: <prefix>/share/quorvix-dj when installed, else beside the program, then the source tree)")
        ->option_text("DIR");
    app.add_option("--log", o.logFile, "Log file (default <data folder>/quorvix-dj.log)")->option_text("FILE");
    app.add_option("--lang", lang, "The system language to assume: " + engine::SystemLanguages::NameList() +
                                       " (default: from LC_ALL, LC_MESSAGES or LANG)")
        ->option_text("LANGUAGE");
    app.add_option("--scene", o.scene, "Start at this build index: 0 consent, 1 start, 2 play (default 0)")
        ->check(wholeNumber(0, INT_MAX, "a build index"))->option_text("N");
    app.add_flag("-v,--verbose", o.verbose, "Echo the log on stderr in scenario runs too");
    app.set_version_flag("--version", std::string("quorvix-dj ") + QDJ_VERSION, "Print the version and exit");
    app.add_option("--audio-out", o.audioOut, "Headless: write the output mix to this 16-bit WAV file")
        ->option_text("FILE.wav");

    const char* services = "Simulated services";
    app.add_option("--ad-fill-rate", s.adFillRate, "Chance that an ad request is filled (default 1)")
        ->check(CLI::Range(0.0, 1.0))->group(services)->option_text("0..1");
    app.add_option("--ad-latency", s.adLatency, "Seconds until a requested ad is ready (default 0.25)")
        ->check(CLI::Range(0.0, 3600.0))->group(services)->option_text("SECONDS");
    app.add_option("--ad-video-seconds", s.adVideoSeconds, "Length of a rewarded video in seconds (default 5)")
        ->check(CLI::Range(0.0, 3600.0))->group(services)->option_text("SECONDS");
    app.add_option("--rewarded-outcome", rewarded, "How a rewarded video ends (default completed)")
        ->check(CLI::IsMember({"completed", "skipped", "failed"}))->group(services)
        ->option_text("completed|skipped|failed");
    app.add_option("--permission", permission,
                   "Answer to the storage permission; ask shows the in-app dialog "
                   "(default: ask in a window, grant headless)")
        ->check(CLI::IsMember({"grant", "deny", "ask"}))->group(services)->option_text("grant|deny|ask");
    // The help text reads storeLink before the parse, so it shows the built-in default.
    app.add_option("--store-link", s.storeLink, "Store link at the end of the share text (default " + s.storeLink + ")")
        ->group(services)->option_text("URL");

    // Hidden, and only in the tests' testbed: its own scenes.
    if (withTestScenes) app.add_option("--test-scene", o.testScene)->group("");

    // Must come after the last option is registered, since it looks the names up in app, and
    // before the parse, which would already have taken the wrong word.
    if (const std::string missing = missingValue(app, argc, argv); !missing.empty()) {
        std::fprintf(stderr, "quorvix-dj: %s (see --help)\n", missing.c_str());
        result.exitCode = kExitUsage;
        return result;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        // Success is itself a ParseError, so it has to be caught first, or --help would be
        // reported as a usage error. exit prints the text and gives the code; run stays false.
        result.exitCode = app.exit(e);
        return result;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "quorvix-dj: %s (see --help)\n", e.what());
        result.exitCode = kExitUsage;
        return result;
    }

    // Leaves run false, so the caller exits with the code even though some options are already
    // filled in.
    auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "quorvix-dj: %s (see --help)\n", message.c_str());
        result.exitCode = kExitUsage;
        return result;
    };
    if (!size.empty()) {
        if (auto error = parseSize(size, o.width, o.height); !error.empty()) return fail(error);
        // Set after the size has passed, because width and height alone cannot tell a given
        // 1920x1080 from the default.
        o.sizeGiven = true;
    }
    if (!lang.empty()) {
        o.language = engine::SystemLanguages::Parse(lang);
        if (!o.language)
            return fail("--lang: unknown language '" + lang + "'; one of " + engine::SystemLanguages::NameList());
    }
    // The range checks let NaN through (every comparison with it is false).
    if (std::isnan(s.adFillRate)) return fail("--ad-fill-rate: expected a number from 0 to 1");
    if (std::isnan(s.adLatency)) return fail("--ad-latency: expected seconds from 0 to 3600");
    if (std::isnan(s.adVideoSeconds)) return fail("--ad-video-seconds: expected seconds from 0 to 3600");
    // Dereferenced without a test because the IsMember check lets through only its listed names. A
    // name added to that list must also be known to the parser; the same holds for the permission
    // below.
    if (!rewarded.empty()) s.rewardedOutcome = *engine::ServiceSettings::ParseRewardedOutcome(rewarded);
    // Must precede the permission default and the --audio-out check, which both read headless.
    // With --script alone, headless becomes true and the permission defaults to Grant.
    if (!o.script.empty()) o.headless = true;
    // A scenario run's stderr carries its verdict; its log is in the file.
    o.echoLog = o.script.empty() || o.verbose;
    if (!permission.empty())
        s.permissionAnswer = *engine::ServiceSettings::ParsePermissionAnswer(permission);
    else
        s.permissionAnswer = o.headless ? engine::PermissionAnswer::Grant : engine::PermissionAnswer::Ask;
    if (!o.audioOut.empty() && !o.headless) return fail("--audio-out needs --headless (or --script)");
    // A scenario can answer the dialog with a tap or the back key; a bare headless run cannot.
    if (o.headless && o.script.empty() && s.permissionAnswer == engine::PermissionAnswer::Ask)
        return fail("--permission ask needs a window or a --script; use grant or deny headless");

    // The one place that sets run, reached when all checks have passed.
    result.run = true;
    return result;
}
