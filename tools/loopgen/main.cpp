// loopgen: renders the genres' audio loops from their pattern files.
//   loopgen --soundfont FluidR3_GM.sf2 --out build/assets/audio assets/loops/house.txt ...
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "Genre.h"
#include "GmSynth.h"
#include "LoopRenderer.h"
#include "SpeechSynth.h"
#include "WavFile.h"

// Renders the pattern files in turn, one WAV per loop, and prints a line of measurements for each.
// The first error ends the whole run with exit code 1, so later genres are not rendered, while
// WAVs already written stay in place.
int main(int argc, char** argv)
{
    CLI::App app{"Renders the genre loops from their pattern files"};
    std::string soundfont;
    std::string outDir;
    std::vector<std::string> files;
    std::vector<std::string> only;
    app.add_option("--soundfont", soundfont, "General-MIDI soundfont (.sf2)")->required();
    app.add_option("--out", outDir, "folder for the WAV files")->required();
    // One value per --only, split at commas: otherwise the option would also swallow the pattern
    // files that follow it.
    app.add_option("--only", only, "render only these loop kinds, comma separated (e.g. melody,vox)")
        ->delimiter(',')
        ->allow_extra_args(false);
    app.add_option("patterns", files, "pattern files, one per genre")->required();
    // On --help or a bad option this macro returns from main with the parser's own exit code.
    CLI11_PARSE(app, argc, argv);

    try {
        std::filesystem::create_directories(outDir);
        loopgen::SpeechSynth speech;
        for (const std::string& file : files) {
            const auto started = std::chrono::steady_clock::now();
            // A fresh synth per genre: it keeps state (ringing voices, effect buffers) that
            // would make a genre's loops depend on the genres rendered before it.
            loopgen::GmSynth gm(soundfont);
            const loopgen::Genre genre(loopgen::PatternFile::load(file));
            // The id becomes the first part of each WAV's name, so assets/loops/house.txt has to
            // declare "house" and its melody loop is written as house_melody.wav.
            if (genre.id() != std::filesystem::path(file).stem().string())
                throw std::runtime_error(file + ": the genre id must match the file name");
            loopgen::LoopRenderer renderer(genre, gm, speech);
            for (const loopgen::LoopRecipe& loop : genre.loops()) {
                if (!only.empty() && std::find(only.begin(), only.end(), loop.kind) == only.end())
                    continue;
                const std::string name = genre.id() + "_" + loop.kind;
                // Declared outside the inner try, which covers only the rendering, so the result
                // is still in reach for writing and printing.
                loopgen::LoopRenderer::Result r;
                try {
                    r = renderer.render(loop);
                } catch (const std::exception& e) {
                    // Puts the pattern file and loop name in front of the message, since the outer
                    // handler knows neither.
                    throw std::runtime_error(file + ": " + name + ": " + e.what());
                }
                loopgen::WavFile::write((std::filesystem::path(outDir) / (name + ".wav")).string(), r.audio);
                std::printf("%-18s %6.2f s  %6.1f LUFS  %5.1f dBTP  limited %4.1f dB\n", name.c_str(),
                            static_cast<double>(r.audio.frames()) / loopgen::SAMPLE_RATE,
                            r.figures.integrated, r.figures.truePeak, r.figures.limiting);
            }
            // With --only, loops are skipped on purpose, so what they use would look unused; the
            // check makes sense only after a full run.
            if (only.empty())
                genre.checkAllUsed();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::printf("%s: %zu loops in %.1f s\n", genre.id().c_str(), genre.loops().size(), seconds);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loopgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
