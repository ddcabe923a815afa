#pragma once
// The interface sounds: short one-shots for buttons, pads and locked things, and the
// start screen's music loop, each synthesised from a named recipe and brought to the level
// that its line in the sound list asks for.
#include <string>
#include <vector>

#include "Audio.h"

namespace loopgen {

struct InterfaceSound {
    std::string name;    // clip name, e.g. "ui_click"
    std::string recipe;  // one of InterfaceSounds::recipes()
    enum class Level { Peak, Lufs } level = Level::Peak;
    double db = -12.0;
};

class InterfaceSounds {
public:
    // The list file: "name recipe peak|lufs DB" per line, '#' comments. Throws with the file's
    // name and line for anything malformed, an unknown recipe or a name given twice.
    static std::vector<InterfaceSound> readList(const std::string& path);
    static const std::vector<std::string>& recipes();

    // The finished sound: synthesised, edges faded, DC removed, at its level. A loop ("lufs")
    // is a whole number of bars that wraps without a seam.
    static Stereo render(const InterfaceSound& sound);

    // The menu loop's timing (whole samples per beat at 48 kHz).
    static constexpr int LOOP_BPM = 96;
    static constexpr int LOOP_BARS = 4;
};

}  // namespace loopgen
