#pragma once
// Runs a scenario script through the real program in a fresh folder and reads back its dumps
// and screenshots.

#include <gtest/gtest.h>

#include <png.h>
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/ProgramRunner.h"

namespace scenario {

struct Run {
    ProgramResult result;
    std::string folder;
    std::string data;  // the data folder the program used
    nlohmann::json dump(const std::string& name = "dump.json") const {
        return nlohmann::json::parse(ReadFile(folder + "/" + name));
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::string log() const { return ReadFile(data + "/quorvix-dj.log"); }
};

// How a script runs.
struct Options {
    std::vector<std::string> args;                          // after --script and --data-dir
    std::string data;                                        // the data folder; empty: a fresh one
    std::vector<std::string> wrapper;                        // run through this first (xvfb-run)
    std::function<void(const std::string& data)> prepare;  // fills the data folder before the run
};

// The one scenario runner of the tests: the script in a fresh folder (the working folder, so
// dumps and screenshots land there), the program's exit code expected to be 0.
inline Run RunScript(const std::string& script, Options options) {
    Run run;
    run.folder = MakeTempFolder();
    run.data = options.data.empty() ? run.folder + "/data" : options.data;
    if (options.prepare) {
        std::filesystem::create_directories(run.data);
        options.prepare(run.data);
    }
    WriteFile(run.folder + "/script.scn", script);
    ProgramRun program;
    program.args = {"--script", run.folder + "/script.scn", "--data-dir", run.data};
    program.args.insert(program.args.end(), options.args.begin(), options.args.end());
    program.wrapper = std::move(options.wrapper);
    program.workingDirectory = run.folder;
    run.result = RunProgram(program);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    return run;
}

// `args` come after --script and --data-dir (e.g. --scene 2, --lang Russian).
inline Run RunScript(const std::string& script, const std::vector<std::string>& args) {
    Options options;
    options.args = args;
    return RunScript(script, std::move(options));
}

inline const nlohmann::json& Object(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    static const nlohmann::json none;
    ADD_FAILURE() << "no object " << path;
    return none;
}

inline const nlohmann::json& Component(const nlohmann::json& dump, const std::string& path, const std::string& type) {
    return Object(dump, path)["components"][type];
}

// How many lines of the run's log file contain `text`.
inline int LogCount(const Run& run, const std::string& text) {
    const std::string log = run.log();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
}

// An RGBA picture, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    static Picture Load(const std::string& path) {
        Picture p;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) {
            ADD_FAILURE() << "cannot read " << path;
            return p;
        }
        image.format = PNG_FORMAT_RGBA;
        p.width = static_cast<int>(image.width);
        p.height = static_cast<int>(image.height);
        p.rgba.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) ADD_FAILURE() << "bad PNG " << path;
        return p;
    }
    // Pixel (x, y) with y up from the bottom, as the dump's rects are.
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

// A sound file's samples as floats, interleaved; no samples when it cannot be read.
struct Sound {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;

    static Sound Load(const std::string& path) {
        Sound s;
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) return s;
        s.rate = info.samplerate;
        s.channels = info.channels;
        s.samples.resize(static_cast<size_t>(info.frames * info.channels));
        sf_readf_float(file, s.samples.data(), info.frames);
        sf_close(file);
        return s;
    }
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// A dump rect {"x","y","w","h"} in screen pixels.
struct PixelRect {
    int x0, y0, x1, y1;
    static PixelRect Of(const nlohmann::json& rect) {
        const double x = rect["x"], y = rect["y"], w = rect["w"], h = rect["h"];
        return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};
    }
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

}  // namespace scenario
