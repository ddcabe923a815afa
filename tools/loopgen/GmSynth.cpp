/*
 * Turns timed notes into audio by driving one FluidSynth synthesizer offline. The constructor
 * configures it and loads a single soundfont, whose id is then used to select presets. Rendering
 * splits the notes into on and off events, sorts them by frame, and alternates between producing
 * audio up to an event and sending that event. The synth is shared by successive calls, so each
 * starts with a reset, and its output is added to the caller's buffer.
 */
#include "GmSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace loopgen {

GmSynth::GmSynth(const std::string& soundfontPath)
{
    // Warnings about soundfont details are noise in a build log; errors still show.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", SAMPLE_RATE);
    fluid_settings_setnum(settings_, "synth.gain", 0.5);
    // Our own reverb follows; FluidSynth's would be baked into every part.
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fluid_settings_setint(settings_, "synth.polyphony", 512);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    // The settings must be filled in before this call, since the synth takes its sample rate from
    // them at creation.
    synth_ = new_fluid_synth(settings_);
    if (!synth_)
        throw std::runtime_error("cannot create the FluidSynth synthesizer");
    soundfont_ = fluid_synth_sfload(synth_, soundfontPath.c_str(), 1);
    // A destructor does not run when its constructor throws, so both objects are released by hand,
    // the synth before the settings it was built on.
    if (soundfont_ == FLUID_FAILED) {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
        throw std::runtime_error(soundfontPath + ": cannot load the soundfont");
    }
}

GmSynth::~GmSynth()
{
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
}

void GmSynth::render(int bank, int program, const std::vector<NoteEvent>& notes, Stereo& out)
{
    struct Event {
        long frame;
        bool on;
        int pitch;
        int velocity;
    };
    std::vector<Event> events;
    for (const NoteEvent& n : notes) {
        // A velocity of 0.5 gives 63.5, rounded to 64. The floor of 1 matters because a MIDI
        // note-on with velocity 0 means note-off, so a very quiet note would not sound.
        const int velocity = std::clamp(static_cast<int>(std::lround(n.velocity * 127.0f)), 1, 127);
        events.push_back({n.start, true, n.pitch, velocity});
        events.push_back({n.start + n.length, false, n.pitch, 0});
    }
    // Offs before ons at the same frame, so a repeated note retriggers.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });

    // Clears voices and controllers left by the previous part. It has to precede the preset
    // selection, which a reset would undo.
    fluid_synth_system_reset(synth_);
    // Channels count from 0, so 9 is MIDI's percussion channel 10.
    const int channel = bank == 128 ? 9 : 0;
    if (fluid_synth_program_select(synth_, channel, soundfont_, static_cast<unsigned>(bank),
                                   static_cast<unsigned>(program)) != FLUID_OK)
        throw std::runtime_error("the soundfont has no preset " + std::to_string(bank) + ":" +
                                 std::to_string(program));

    const long total = static_cast<long>(out.frames());
    std::vector<float> left(4096), right(4096);
    long position = 0;
    // Moves position forward to the given frame, never back and never past the buffer: 10000
    // frames are produced as 4096, 4096 and 1808. A frame already reached renders nothing, so
    // simultaneous events are sent together.
    auto renderUntil = [&](long frame) {
        frame = std::min(frame, total);
        while (position < frame) {
            const int chunk = static_cast<int>(std::min<long>(4096, frame - position));
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            fluid_synth_write_float(synth_, chunk, left.data(), 0, 1, right.data(), 0, 1);
            for (int i = 0; i < chunk; ++i) {
                out.left[static_cast<std::size_t>(position + i)] += left[static_cast<std::size_t>(i)];
                out.right[static_cast<std::size_t>(position + i)] += right[static_cast<std::size_t>(i)];
            }
            position += chunk;
        }
    };
    for (const Event& e : events) {
        renderUntil(e.frame);
        if (e.on)
            fluid_synth_noteon(synth_, channel, e.pitch, e.velocity);
        else
            fluid_synth_noteoff(synth_, channel, e.pitch);
    }
    // Lets releases ring on after the last event until the buffer is full.
    renderUntil(total);
    fluid_synth_all_sounds_off(synth_, channel);
}

}  // namespace loopgen
