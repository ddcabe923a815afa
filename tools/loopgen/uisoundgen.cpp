// uisoundgen: renders the interface sounds named in a sound list.
//   uisoundgen --out build/assets/audio assets/sounds/interface.txt
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

#include "InterfaceSounds.h"
#include "Loudness.h"
#include "WavFile.h"

// Reads the sound list, then renders, writes and reports one sound at a time, each as its name
// plus .wav in the output folder. An exception stops the run with exit code 1 and leaves the
// sounds already written.
int main(int argc, char** argv)
{
    CLI::App app{"Renders the interface sounds of a sound list"};
    std::string outDir, list;
    app.add_option("--out", outDir, "folder for the WAV files")->required();
    app.add_option("list", list, "the sound list")->required();
    // Returns from main here if the options are wrong or only help was asked for, before the
    // folder is created.
    CLI11_PARSE(app, argc, argv);
    try {
        std::filesystem::create_directories(outDir);
        for (const loopgen::InterfaceSound& sound : loopgen::InterfaceSounds::readList(list)) {
            const loopgen::Stereo audio = loopgen::InterfaceSounds::render(sound);
            loopgen::WavFile::write((std::filesystem::path(outDir) / (sound.name + ".wav")).string(), audio);
            // No line break yet: a loudness figure may still follow on the same line, and the
            // break is printed after it.
            std::printf("%-16s %6.3f s  peak %6.1f dBFS", sound.name.c_str(),
                        static_cast<double>(audio.frames()) / loopgen::SAMPLE_RATE, loopgen::gainToDb(audio.peak()));
            // Integrated loudness needs 400 ms blocks: only the loops have a meaningful one.
            if (sound.level == loopgen::InterfaceSound::Level::Lufs)
                std::printf("  %6.1f LUFS", loopgen::Loudness::measure(audio, true).integrated);
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "uisoundgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
