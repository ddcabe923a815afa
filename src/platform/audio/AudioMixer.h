#pragma once
// A named mixer group. Sources routed to it are summed, then run through its chain
// (pitch shift -> high-pass "HS" -> low-pass "LS" -> reverb "Reverb") into the master bus.
// Exposed float parameters, set and read by name on the main thread:
//
//   "Tempo"   speed factor of every source routed here (multiplies their rates; the key moves
//             with it, as a turntable's)                  0 ... 3,          default 1
//   "Pitch"   key shift factor at unchanged speed          0.5 ... 2,        default 1
//   "HS"      high-pass cut-off in Hz, 12 dB/octave        10 ... 22000,     default 10
//   "LS"      low-pass cut-off in Hz, 12 dB/octave         10 ... 22000,     default 22000
//   "Reverb"  reverb level in millibels (-10000 silent)    -10000 ... 0,     default -10000
//
// Values outside a range are clamped; an unknown name or a value that is not a number changes
// nothing and returns false. Changes reach the audio thread through atomics and glide there.
// Mixers are made by AudioSystem::CreateMixer and live as long as the audio system.

#include <atomic>
#include <string>
#include <vector>

#include "platform/audio/GroupResampler.h"
#include "platform/audio/MixerChain.h"

namespace engine {

class AudioMixer {
public:
    const std::string& name() const { return name_; }
    bool SetFloat(const std::string& parameter, float value);
    bool GetFloat(const std::string& parameter, float& value) const;
    // Every parameter back to its default (they glide there, as any change does).
    void ResetToDefaults();
    // The names above, in that order.
    static const std::vector<std::string>& ParameterNames();

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

private:
    friend class AudioSystem;
    enum Param { Tempo, Pitch, HighPass, LowPass, Reverb, ParamCount };

    AudioMixer(std::string name, int index);
    void Prepare(int sampleRate, int maxBlock);  // main thread, nothing rendering
    // Audio thread, once per block before the sources render: the block's tempo glide.
    void BeginBlock(int frames, int sampleRate);
    void Process(int frames);  // runs the chain over bus()
    // A source of this group plays at a rate other than 0 or 1 this block: it is being
    // scratched, and the key shift steps out of the path so the scratch is heard at once (a
    // turntable's key lock is off while the record is held).
    void MarkScratched() { scratched_ = true; }
    float* bus() { return bus_.data(); }
    float tempoEnd() const { return tempoEnd_; }
    // Audio thread, before BeginBlock: the tempo stands at its target from this block on, and
    // the group's sources take it at once instead of ramping across the block.
    void SettleTempo() {
        tempoEnd_ = targets_[Tempo].load(std::memory_order_relaxed);
        settlePending_ = true;
    }
    bool tempoSteppedThisBlock() const { return tempoStepped_; }
    // Output frames by which the chain delays what is heard (the key shift's backlog).
    double delayFrames() const { return chain_.pitch().delayFrames(); }
    int index() const { return index_; }
    // The group's heads that move alike, summed and read once (after every source rendered).
    GroupResampler& sharedReading() { return sharedReading_; }

    std::string name_;
    int index_;
    std::atomic<float> targets_[ParamCount];
    float values_[ParamCount];  // main thread's view
    float tempoEnd_ = 1;
    bool settlePending_ = false;  // audio thread
    bool tempoStepped_ = false;   // audio thread, per block
    bool scratched_ = false;  // audio thread, per block
    MixerChain chain_;
    GroupResampler sharedReading_;
    std::vector<float> bus_;
};

}  // namespace engine
