#pragma once
// The audio engine: voice slots for the sources, the mixer groups, the filter taps, the
// limiter and the output device.
//
//   sources -> mixer groups (sum -> pitch -> "HS" -> "LS" -> "Reverb") -> master
//           -> filter taps (registration order) -> true-peak limiter (a short look-ahead, counted in
//              every heard time) -> after-limiter taps -> device
//
// Threads: everything public is main-thread API except Render (the device's thread),
// InAudioRender and appliedCommand. Main-thread changes reach Render through atomics and a
// preallocated lock-free command queue; Render never allocates, frees, locks or waits. Nor does
// the main thread wait for Render: what a block may still be using (a removed tap, an old tap
// list, a visualizer's published feed) is retired by render epoch and freed on the main thread
// once every block that could see it has ended; commands that find the ring full wait in a
// main-thread backlog for the next frame, in order.
//
// Use: AudioSystem::Instance().Start(config) once (Sdl, Headless or None), then every frame
// Update(unscaledDeltaTime): it renders the elapsed time for the Headless and None devices
// (and for a failed SDL device) and does main-thread housekeeping for all. Without Start the
// system is idle: sources keep their state but nothing is rendered.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioFilterTap.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/ClipKeeper.h"
#include "platform/audio/ClipReader.h"
#include "platform/audio/SequenceLock.h"
#include "platform/audio/TruePeakLimiter.h"
#include "platform/audio/SpscQueue.h"
#include "platform/audio/StretchedKernelBank.h"

namespace engine {

class AudioSystem : public AudioRenderSource {
public:
    static constexpr int kMaxVoices = 256;
    static constexpr int kMaxOneShots = 64;
    static constexpr int kMaxMixers = 32;
    static constexpr int kMaxTaps = 16;

    static AudioSystem& Instance();

    // Starts (or restarts) output. Returns false when the device could not be opened: that is
    // logged, and the system carries on silent with time still advancing (as device None).
    bool Start(const AudioConfig& config);
    void Stop();  // closes the device; sources and mixers stay
    // The outputs that Start opens (default: the desktop's, OpenDesktopAudioDevice); takes effect
    // at the next Start.
    void SetDeviceFactory(AudioDeviceFactory factory) { deviceFactory_ = std::move(factory); }
    bool started() const { return device_ != nullptr; }
    const AudioConfig& config() const { return config_; }
    // The device in use: None after an SDL failure.
    AudioDeviceKind activeDevice() const { return activeKind_; }
    int sampleRate() const { return config_.sampleRate; }
    // Output frames between the mix and what leaves the system (the limiter's look-ahead):
    // every playing source's reported time is that much behind its play head.
    int outputLatencyFrames() const { return limiter_.latencyFrames(); }

    // Main thread, once per frame, with the frame's real (unscaled) time. With a device that
    // renders on its own thread, the commands of the frame reach it here, as one batch.
    void Update(double unscaledDeltaTime);
    // Renders exactly the frames that the given time holds (the fractional rest carries over);
    // Headless and None devices only. Same as Update for them.
    void AdvanceHeadless(double seconds);

    // Makes a named mixer group (or returns the one of that name); nullptr when all are in use.
    AudioMixer* CreateMixer(const std::string& name);
    AudioMixer* FindMixer(const std::string& name) const;
    // Every mixer group, in creation order (main thread).
    std::vector<AudioMixer*> mixers() const;

    // Filter taps: called on the audio thread for every block, in registration order. The
    // system holds the tap while it is registered and, after RemoveFilterTap, until no block
    // can still be calling it (neither call waits for the audio thread). False when the tap is
    // already registered or all kMaxTaps are taken.
    bool AddFilterTap(std::shared_ptr<AudioFilterTap> tap);
    void RemoveFilterTap(const AudioFilterTap* tap);
    // Keeps `object` alive until every block that started before this call has ended, then
    // lets go of it on the main thread (Update, Stop). For what the audio thread reaches
    // through a published pointer.
    void RetireAfterRender(std::shared_ptr<const void> object);
    size_t retiredCount() const { return retired_.size(); }

    // The sequence number of the newest command sent (main thread), and of the newest one the
    // audio thread has applied (any thread; published before the block's taps run).
    uint32_t lastSentCommand() const { return nextSeq_; }
    uint32_t appliedCommand() const { return appliedSeq_.load(std::memory_order_acquire); }
    // Commands that found the ring full so far and waited for a later frame.
    int64_t backloggedCommands() const { return backlogged_; }
    // Frames whose readback kept the previous whole set (the audio thread kept writing).
    int64_t tornReadbacks() const { return tornReadbacks_; }

    // The device's entry: renders interleaved stereo floats. Any frame count.
    void Render(float* out, int frames) override;
    // True on the thread that is inside Render (allocation checks in tests).
    static bool InAudioRender();

    int64_t framesRendered() const { return framesRendered_.load(std::memory_order_relaxed); }
    // The device's queue, where it keeps one (main thread).
    AudioOutputStats outputStats() const;

    // ---- for AudioSource ----
    struct VoiceControl {
        std::atomic<float> rate{1};
        std::atomic<float> volume{1};
        std::atomic<bool> loop{false};
        std::atomic<bool> holdAtEnds{false};  // without loop: stand at the ends instead of ending
        // Published by the audio thread after every block.
        std::atomic<double> time{0};
        std::atomic<bool> playing{false};
        std::atomic<bool> atEnd{false};  // holding at the clip's end
        std::atomic<uint32_t> acknowledged{0};
    };
    // What the main thread reads back about a voice: its state after one rendered block. Taken
    // for every voice together once a frame (Update), so all reads of a frame agree with each
    // other and with the stamp that time jumps carry.
    struct VoiceReadback {
        double time = 0;
        bool playing = false;
        bool atEnd = false;
        uint32_t acknowledged = 0;
    };
    const VoiceReadback& readback(int voice) const { return readback_[static_cast<size_t>(voice)]; }
    // A free voice slot (-1 when none) and the command that resets it.
    int AcquireVoice(uint32_t* resetCommand);
    void ReleaseVoice(int voice);
    VoiceControl& control(int voice) { return controls_[static_cast<size_t>(voice)]; }
    uint32_t SetClip(int voice, const AudioClipPtr& clip);
    uint32_t Play(int voice, double startSeconds);
    uint32_t StopVoice(int voice);
    uint32_t SetTime(int voice, double seconds);
    // The voice's heard time becomes `scale` x the reference voice's heard time + `offset`
    // seconds, both taken at the block the command takes effect in (after the whole batch of
    // that block). With a `period` (seconds, > 0) only the phase within it is taken: the voice
    // moves by the least amount that puts it there (a beat's phase on a long track).
    uint32_t SetTimeInStepWith(int voice, int referenceVoice, double scale, double offset = 0, double period = 0);
    // The group's tempo stands at its latest value from the block the frame's commands take
    // effect in, stepping there at once instead of gliding: for a jump made in that same block
    // (a sync), which hides the step and which a glide would leave behind.
    void SettleTempo(const AudioMixer* mixer);
    uint32_t PlayOneShot(int voice, const AudioClipPtr& clip, float volumeScale);
    uint32_t SetGroup(int voice, AudioMixer* mixer);

    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;
    ~AudioSystem();

private:
    AudioSystem();

    struct Command {
        enum class Type : uint8_t { Reset, Release, SetClip, Play, Stop, SetTime, Follow, OneShot, SetGroup, SettleTempo };
        Type type = Type::Reset;
        int voice = 0;
        uint32_t seq = 0;
        const AudioClip* clip = nullptr;
        double value = 0;
        int index = 0;  // SetGroup, SettleTempo: the group; Follow: the reference voice
        // SetTime: the output frame at which the read-back times were valid. A playing voice
        // jumps to where the asked time has moved on by since, so that a time taken from one
        // source and given to another keeps them in step however many blocks went by meanwhile.
        int64_t stamp = 0;
        // Follow: added seconds, and the period whose phase alone is taken (0: the time itself).
        double offset = 0;
        double period = 0;
    };
    struct Voice {
        bool allocated = false;
        const AudioClip* clip = nullptr;  // lent to the audio thread by this voice
        ClipReader main;
        ClipReader tail;  // the old play head, fading out after a stop, jump or clip change
        bool tailOwnsClip = false;
        int mixer = -1;
        float gain = 1;
        float rate = 0;  // rate x tempo at the end of the last block
        bool rateFresh = true;
        uint32_t seq = 0;
        int oneShots = 0;
        // This block's ramps, shared with the voice's one-shots.
        float rate0 = 0, rate1 = 0, gain0 = 1, gain1 = 1;
        // A pending Follow (its command's seq, 0 for none), resolved after the block's batch.
        uint32_t followSeq = 0;
        int followReference = -1;
        double followScale = 1;
        double followOffset = 0;
        double followPeriod = 0;
    };
    struct OneShot {
        bool active = false;
        int owner = -1;
        float scale = 1;
        ClipReader reader;
    };
    struct TapList {
        std::array<AudioFilterTap*, kMaxTaps> taps{};
        int count = 0;
    };

    uint32_t send(Command command);
    void prepare();  // (re)sizes every buffer for the config; nothing renders meanwhile
    void drainReturns();
    void publishTaps();
    void releaseRetired(bool all);
    void flushBacklog();
    void takeReadback();

    // Audio thread.
    void renderBlock(float* out, int frames);
    void apply(const Command& command);
    void giveBack(const AudioClip* clip);
    void dropTail(Voice& v);
    void retireClip(Voice& v);  // the voice lets go of its clip
    void renderVoice(int index, Voice& v, int frames);
    void renderOneShots(int frames);
    void resolveFollows();
    void jumpTo(Voice& v, double position);  // crossfaded, when the head plays
    const AudioMixer* groupOf(const Voice& v) const;
    // Clip frames the head moves per output frame from this block on.
    double upcomingStep(int index, const Voice& v) const;
    // A position in clip frames carried into the clip: wrapped when it loops, else held at its ends.
    double intoClip(int index, const Voice& v, double position) const;
    // The heard-time rule, one for reading a time and for setting one: what is heard lags the
    // play head by the output frames of the group's delay, as if the head had moved at `step`
    // meanwhile. Positions in clip frames.
    double heardLagFrames(const Voice& v) const;
    double heardFromHead(int index, const Voice& v, double head, double step) const;
    double headFromHeard(int index, const Voice& v, double heard, double step) const;
    double heardTime(int index, const Voice& v) const;  // seconds into the voice's clip

    AudioConfig config_;
    AudioDeviceKind activeKind_ = AudioDeviceKind::None;
    AudioDeviceFactory deviceFactory_ = OpenDesktopAudioDevice;
    std::unique_ptr<AudioDevice> device_;
    bool concurrent_ = false;  // Render runs on another thread (SDL)

    // Main thread.
    std::vector<int> freeVoices_;
    ClipKeeper keeper_;
    uint32_t nextSeq_ = 0;
    std::vector<std::unique_ptr<AudioMixer>> mixerStore_;
    std::vector<std::shared_ptr<AudioFilterTap>> taps_;  // registered, in order
    std::shared_ptr<const TapList> tapList_;             // what the audio thread sees
    struct Retired {
        uint64_t safeAt;  // render epoch from which no block can use it
        std::shared_ptr<const void> object;
    };
    std::vector<Retired> retired_;
    std::deque<Command> backlog_;  // commands that found the ring full, oldest first
    int64_t backlogged_ = 0;
    std::unique_ptr<VoiceReadback[]> readbackScratch_;

    // Shared.
    std::unique_ptr<VoiceControl[]> controls_;
    SpscQueue<Command> commands_;
    SpscQueue<const AudioClip*> returns_;
    std::array<AudioMixer*, kMaxMixers> mixers_{};
    std::atomic<int> mixerCount_{0};
    std::atomic<const TapList*> activeTaps_{nullptr};
    std::atomic<uint64_t> renderEpoch_{0};  // odd while a block renders
    std::atomic<uint32_t> appliedSeq_{0};
    std::atomic<int> renderFailures_{0};  // blocks that threw (silenced), reported by Update
    std::atomic<int64_t> framesRendered_{0};
    // Odd while the audio thread stores the voices' times (a sequence lock for the readback).
    SequenceLock publishLock_;
    std::atomic<int64_t> publishedFrames_{0};

    // Main thread: the readback of the last frame and its output frame.
    std::unique_ptr<VoiceReadback[]> readback_;
    int64_t readbackFrames_ = 0;
    int64_t tornReadbacks_ = 0;  // frames that kept the last whole readback
    static constexpr int kReadbackAttempts = 64;

    // Audio thread.
    std::vector<Voice> voices_;
    std::array<OneShot, kMaxOneShots> oneShots_{};
    uint32_t lastApplied_ = 0;
    // Voices with a Follow pending in this block's batch, in the order they were asked for.
    std::array<std::pair<int, uint32_t>, kMaxVoices> follows_{};
    int followCount_ = 0;
    std::vector<float> master_;
    std::array<const AudioClip*, 2 * (kMaxVoices + kMaxOneShots)> pendingReturns_{};
    int pendingReturnCount_ = 0;
    TruePeakLimiter limiter_;
    StretchedKernelBank kernels_;
    float pauseGain_ = 1;
};

}  // namespace engine
