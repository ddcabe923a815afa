#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QDJ_HAVE_MXCSR 1
#endif

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"

namespace engine {
namespace {

// Per thread, so InAudioRender answers for the caller and not for whether some other thread is
// rendering.
thread_local bool tlInRender = false;

// Marks the thread as rendering and keeps denormals from slowing the filter tails down.
class RenderScope {
public:
    // The outer value is kept and put back, so a scope nested in another does not clear the mark
    // when it ends.
    RenderScope() : outer_(tlInRender) {
        tlInRender = true;
#ifdef QDJ_HAVE_MXCSR
        csr_ = _mm_getcsr();
        _mm_setcsr(csr_ | 0x8040);  // flush-to-zero, denormals-are-zero
#endif
    }
    ~RenderScope() {
#ifdef QDJ_HAVE_MXCSR
        // The control word belongs to the whole thread, so the caller's floating-point mode has to
        // be restored.
        _mm_setcsr(csr_);
#endif
        tlInRender = outer_;
    }

private:
    bool outer_;
#ifdef QDJ_HAVE_MXCSR
    unsigned csr_ = 0;
#endif
};

constexpr size_t kCommandCapacity = 8192;

// A position carried into a loop of `length` frames (one before the start counts back from
// its end).
double wrappedInto(double position, double length) {
    // fmod keeps the sign of the position: -100 in a loop of 1000 stays -100 and the next line
    // turns it into 900, while 2300 gives 300 at once.
    position = std::fmod(position, length);
    return position < 0 ? position + length : position;
}

}  // namespace

AudioSystem& AudioSystem::Instance() {
    static AudioSystem system;
    return system;
}

bool AudioSystem::InAudioRender() { return tlInRender; }

AudioSystem::AudioSystem()
    : controls_(new VoiceControl[kMaxVoices]),
      commands_(kCommandCapacity),
      returns_(kCommandCapacity + 2 * (kMaxVoices + kMaxOneShots)),
      readback_(new VoiceReadback[kMaxVoices]),
      voices_(kMaxVoices) {
    readbackScratch_.reset(new VoiceReadback[kMaxVoices]);
    tapList_ = std::make_shared<const TapList>();
    activeTaps_.store(tapList_.get());
    for (int i = kMaxVoices - 1; i >= 0; --i) freeVoices_.push_back(i);
    mixerStore_.reserve(kMaxMixers);
    config_.device = AudioDeviceKind::None;
    prepare();
}

AudioSystem::~AudioSystem() { Stop(); }

// Resizes and resets what the render side works on, so nothing may be rendering while it runs: the
// constructor has no device yet and Start calls Stop first.
void AudioSystem::prepare() {
    master_.assign(static_cast<size_t>(config_.blockSize) * 2, 0.0f);
    limiter_.Prepare(config_.sampleRate);
    // Begins at the settled gain, so a start during a pause is silent at once and a normal start
    // has no fade.
    pauseGain_ = AudioListener::pause() ? 0.0f : 1.0f;
    // Every start begins with clean DSP state (no old reverb tail or pitch-shifter backlog).
    for (auto& mixer : mixerStore_) mixer->Prepare(config_.sampleRate, config_.blockSize);
}

bool AudioSystem::Start(const AudioConfig& requested) {
    Stop();
    AudioConfig config = requested;
    config.sampleRate = std::clamp(config.sampleRate, 8000, 192000);
    config.blockSize = std::clamp(config.blockSize, 64, 4096);
    config_ = config;
    prepare();
    std::string error;
    device_ = deviceFactory_(*this, config, error);
    bool ok = error.empty();
    activeKind_ = config.device;
    if (!device_) {
        // No such output: carry on silent, with time still advancing.
        Log::Error("AUDIO: " + error + "; carrying on without sound");
        AudioConfig silent = config;
        silent.device = AudioDeviceKind::None;
        std::string ignored;
        device_ = deviceFactory_(*this, silent, ignored);
        activeKind_ = AudioDeviceKind::None;
    } else if (!ok) {
        Log::Error("AUDIO: " + error);
    }
    concurrent_ = device_ && device_->concurrent();
    return ok;
}

void AudioSystem::Stop() {
    commands_.publish();
    device_.reset();  // an SDL device returns only after its last callback
    concurrent_ = false;
    activeKind_ = AudioDeviceKind::None;
    drainReturns();
    flushBacklog();
    releaseRetired(true);  // nothing renders any more
}

void AudioSystem::Update(double unscaledDeltaTime) {
    flushBacklog();
    commands_.publish();  // this frame's commands, as one batch
    drainReturns();
    if (device_ && !device_->concurrent()) device_->Advance(unscaledDeltaTime);
    drainReturns();
    takeReadback();
    releaseRetired(false);
    if (const int failed = renderFailures_.exchange(0); failed > 0)
        Log::Error("AUDIO: " + std::to_string(failed) + " block(s) failed to render and were silenced");
}

// Commands that found the ring full go in, oldest first, as far as there is room (with a
// device thread; otherwise the backlog is applied here, nothing rendering meanwhile).
void AudioSystem::flushBacklog() {
    if (backlog_.empty()) return;
    if (!concurrent_) {
        RenderScope scope;
        commands_.publish();
        Command pending;
        while (commands_.pop(pending)) apply(pending);
        for (const Command& c : backlog_) apply(c);
        backlog_.clear();
        drainReturns();
        return;
    }
    while (!backlog_.empty() && commands_.stage(backlog_.front())) backlog_.pop_front();
}

void AudioSystem::takeReadback() {
    // A sequence lock: the audio thread's store of the times takes a microsecond or so, so a
    // few tries find a consistent set. Each try copies into scratch; when none succeeds the
    // last whole set stays, with its own stamp (never a torn copy, never a wait for a block).
    int64_t frames = 0;
    const bool whole = publishLock_.TryRead(kReadbackAttempts, [&] {
        for (int i = 0; i < kMaxVoices; ++i) {
            const VoiceControl& c = controls_[static_cast<size_t>(i)];
            VoiceReadback& r = readbackScratch_[static_cast<size_t>(i)];
            r.time = c.time.load(std::memory_order_acquire);
            r.playing = c.playing.load(std::memory_order_acquire);
            r.atEnd = c.atEnd.load(std::memory_order_acquire);
            r.acknowledged = c.acknowledged.load(std::memory_order_acquire);
        }
        frames = publishedFrames_.load(std::memory_order_acquire);
    });
    if (!whole) {
        ++tornReadbacks_;
        return;
    }
    std::swap(readback_, readbackScratch_);
    readbackFrames_ = frames;
}

void AudioSystem::AdvanceHeadless(double seconds) { Update(seconds); }

AudioOutputStats AudioSystem::outputStats() const { return device_ ? device_->Stats() : AudioOutputStats{}; }

AudioMixer* AudioSystem::CreateMixer(const std::string& name) {
    // Names are unique: asking again for an existing one returns the same mixer with its present
    // settings.
    if (AudioMixer* existing = FindMixer(name)) return existing;
    if (mixerStore_.size() >= static_cast<size_t>(kMaxMixers)) {
        Log::Error("AUDIO: no room for mixer group '" + name + "'");
        return nullptr;
    }
    const int index = static_cast<int>(mixerStore_.size());
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not.
    std::unique_ptr<AudioMixer> mixer(new AudioMixer(name, index));
    mixer->Prepare(config_.sampleRate, config_.blockSize);
    mixers_[static_cast<size_t>(index)] = mixer.get();
    mixerStore_.push_back(std::move(mixer));
    // The release store comes after the slot is filled: a render thread that loads the new count
    // also sees the pointer. It reads mixers_ and never mixerStore_.
    mixerCount_.store(index + 1, std::memory_order_release);
    return mixers_[static_cast<size_t>(index)];
}

AudioMixer* AudioSystem::FindMixer(const std::string& name) const {
    for (const auto& mixer : mixerStore_)
        if (mixer->name() == name) return mixer.get();
    return nullptr;
}

std::vector<AudioMixer*> AudioSystem::mixers() const {
    std::vector<AudioMixer*> out;
    for (const auto& mixer : mixerStore_) out.push_back(mixer.get());
    return out;
}

// ---- filter taps ----

// A fresh list for the audio thread; the one it replaces is retired, not reused, so a block
// still walking it is never disturbed.
void AudioSystem::publishTaps() {
    auto list = std::make_shared<TapList>();
    for (const auto& tap : taps_) list->taps[static_cast<size_t>(list->count++)] = tap.get();
    activeTaps_.store(list.get());
    RetireAfterRender(std::move(tapList_));
    tapList_ = std::move(list);
}

void AudioSystem::RetireAfterRender(std::shared_ptr<const void> object) {
    if (!object) return;
    // Read after the pointer that reached the object was replaced: an even epoch means no block
    // is under way, so the next one sees the replacement; an odd one, that the block under way
    // may still use it until it ends.
    const uint64_t epoch = renderEpoch_.load();
    retired_.push_back({(epoch & 1) ? epoch + 1 : epoch, std::move(object)});
    releaseRetired(false);
}

void AudioSystem::releaseRetired(bool all) {
    if (tlInRender) return;  // never freed inside a block, not even one the main thread renders
    const uint64_t epoch = renderEpoch_.load();
    std::erase_if(retired_, [&](const Retired& r) { return all || epoch >= r.safeAt; });
}

bool AudioSystem::AddFilterTap(std::shared_ptr<AudioFilterTap> tap) {
    if (!tap || taps_.size() >= static_cast<size_t>(kMaxTaps)) return false;
    for (const auto& t : taps_)
        if (t == tap) return false;
    taps_.push_back(std::move(tap));
    publishTaps();
    return true;
}

void AudioSystem::RemoveFilterTap(const AudioFilterTap* tap) {
    const auto found = std::find_if(taps_.begin(), taps_.end(), [&](const auto& t) { return t.get() == tap; });
    if (found == taps_.end()) return;
    std::shared_ptr<const void> removed = *found;
    taps_.erase(found);
    publishTaps();
    RetireAfterRender(std::move(removed));
}

// ---- voices (main thread) ----

uint32_t AudioSystem::send(Command command) {
    command.seq = ++nextSeq_;
    drainReturns();
    // With the device's own thread rendering, commands wait for the end of the frame (Update)
    // and reach it as one batch: whatever a frame asks of several sources happens at one
    // block boundary. Otherwise the next render applies them all in order anyway. A full ring
    // (a device that stalls for many frames) never makes the main thread wait: the command
    // joins the backlog, and so does every later one until the backlog has gone in.
    if (concurrent_) {
        if (!backlog_.empty() || !commands_.stage(command)) {
            backlog_.push_back(command);
            ++backlogged_;
        }
        return command.seq;
    }
    flushBacklog();
    while (!commands_.push(command)) {
        // Nothing renders concurrently: apply what is queued here, in order.
        RenderScope scope;
        commands_.publish();
        Command pending;
        while (commands_.pop(pending)) apply(pending);
        drainReturns();
    }
    return command.seq;
}

// Runs on the main thread, so the keeper's bookkeeping for a clip is never done from the render
// side, which merely queues the pointer.
void AudioSystem::drainReturns() {
    const AudioClip* clip = nullptr;
    while (returns_.pop(clip)) keeper_.Return(clip);
}

int AudioSystem::AcquireVoice(uint32_t* resetCommand) {
    if (freeVoices_.empty()) {
        Log::Error("AUDIO: all " + std::to_string(kMaxVoices) + " voices are in use; the new source stays silent");
        return -1;
    }
    const int voice = freeVoices_.back();
    freeVoices_.pop_back();
    VoiceControl& c = control(voice);
    c.rate.store(1);
    c.volume.store(1);
    c.loop.store(false);
    c.holdAtEnds.store(false);
    const uint32_t seq = send({.type = Command::Type::Reset, .voice = voice});
    if (resetCommand) *resetCommand = seq;
    return voice;
}

void AudioSystem::ReleaseVoice(int voice) {
    if (voice < 0 || voice >= kMaxVoices) return;
    send({.type = Command::Type::Release, .voice = voice});
    // Can be handed out again at once: a new owner's Reset is queued behind this Release.
    freeVoices_.push_back(voice);
}

uint32_t AudioSystem::SetClip(int voice, const AudioClipPtr& clip) {
    return send({.type = Command::Type::SetClip, .voice = voice, .clip = keeper_.Lend(clip)});
}

uint32_t AudioSystem::Play(int voice, double startSeconds) {
    return send({.type = Command::Type::Play, .voice = voice, .value = startSeconds});
}

uint32_t AudioSystem::StopVoice(int voice) {
    return send({.type = Command::Type::Stop, .voice = voice});
}

uint32_t AudioSystem::SetTime(int voice, double seconds) {
    // The stamp tells the render side how old the caller's times were, so apply() can make up for
    // blocks rendered since.
    return send({.type = Command::Type::SetTime, .voice = voice, .value = seconds, .stamp = readbackFrames_});
}

uint32_t AudioSystem::SetTimeInStepWith(int voice, int referenceVoice, double scale, double offset, double period) {
    if (!std::isfinite(offset)) offset = 0;
    if (!(period > 0) || !std::isfinite(period)) period = 0;
    return send({.type = Command::Type::Follow, .voice = voice, .value = scale, .index = referenceVoice,
                 .offset = offset, .period = period});
}

void AudioSystem::SettleTempo(const AudioMixer* mixer) {
    if (mixer) send({.type = Command::Type::SettleTempo, .index = mixer->index()});
}

uint32_t AudioSystem::PlayOneShot(int voice, const AudioClipPtr& clip, float volumeScale) {
    return send({.type = Command::Type::OneShot, .voice = voice, .clip = keeper_.Lend(clip), .value = volumeScale});
}

uint32_t AudioSystem::SetGroup(int voice, AudioMixer* mixer) {
    // The group travels as an index; -1 sends the voice straight to the master bus.
    return send({.type = Command::Type::SetGroup, .voice = voice, .index = mixer ? mixer->index() : -1});
}

// ---- audio thread ----

void AudioSystem::giveBack(const AudioClip* clip) {
    if (!clip) return;
    if (returns_.push(clip)) return;
    // The main thread has not drained for a long while: hold on and try again next block. In
    // the worst case the clip stays alive (a leak, never a use after free).
    if (pendingReturnCount_ < static_cast<int>(pendingReturns_.size()))
        pendingReturns_[static_cast<size_t>(pendingReturnCount_++)] = clip;
}

// Returns the clip only if the tail holds the count. Otherwise the voice still holds it, and
// giving it back here would return it twice.
void AudioSystem::dropTail(Voice& v) {
    if (v.tailOwnsClip) giveBack(v.tail.clip);
    v.tail = ClipReader{};
    v.tailOwnsClip = false;
}

void AudioSystem::retireClip(Voice& v) {
    // A stopped play head may still be fading out over the voice's clip: it takes over the
    // voice's count, so the clip lives until the fade ends.
    if (v.clip && v.tail.active && v.tail.clip == v.clip && !v.tailOwnsClip)
        v.tailOwnsClip = true;
    else
        giveBack(v.clip);
    v.clip = nullptr;
}

void AudioSystem::apply(const Command& command) {
    lastApplied_ = command.seq;
    if (command.type == Command::Type::SettleTempo) {
        if (command.index >= 0 && command.index < mixerCount_.load(std::memory_order_acquire))
            mixers_[static_cast<size_t>(command.index)]->SettleTempo();
        return;
    }
    Voice& v = voices_[static_cast<size_t>(command.voice)];
    v.seq = std::max(v.seq, command.seq);
    // Whatever moves the head later in the batch overrides a Follow asked for before it.
    if (command.type != Command::Type::Follow && command.type != Command::Type::OneShot &&
        command.type != Command::Type::SetGroup)
        v.followSeq = 0;
    auto clipFrames = [&](double seconds) {
        if (!v.clip) return 0.0;
        const double length = v.clip->samples();
        double frames = seconds * v.clip->frequency();
        if (!(frames >= 0)) frames = 0;
        if (frames >= length) frames = std::nextafter(length, 0.0);
        return frames;
    };
    auto moveMainToTail = [&](bool ownsClip) {
        dropTail(v);
        v.tail = v.main;
        v.tail.StartFadeOut();
        v.tailOwnsClip = ownsClip;
        v.main.active = false;
    };
    switch (command.type) {
        case Command::Type::Reset: {
            const uint32_t seq = v.seq;
            v = Voice{};
            v.allocated = true;
            v.seq = seq;
            break;
        }
        case Command::Type::Release: {
            for (OneShot& o : oneShots_) {
                if (o.active && o.owner == command.voice) {
                    giveBack(o.reader.clip);
                    o = OneShot{};
                }
            }
            if (v.main.active) {
                v.main.active = false;
            }
            dropTail(v);
            giveBack(v.clip);
            v = Voice{};
            break;
        }
        case Command::Type::SetClip:
            if (v.main.active)
                moveMainToTail(true);
            else
                retireClip(v);
            v.clip = command.clip;
            v.main = ClipReader{};
            v.main.clip = v.clip;
            break;
        case Command::Type::Play: {
            if (!v.clip) break;
            const double position = clipFrames(command.value);
            if (v.main.active) moveMainToTail(false);
            v.main.clip = v.clip;
            v.main.position = position;
            v.main.active = true;
            v.main.motion = 1;
            v.main.StartFadeIn();
            v.rateFresh = true;
            break;
        }
        case Command::Type::Stop:
            if (v.main.active) moveMainToTail(false);
            v.main.position = 0;
            for (OneShot& o : oneShots_)
                if (o.active && o.owner == command.voice) o.reader.StartFadeOut();
            break;
        case Command::Type::SetTime: {
            // The asked time is the time to be heard.
            double heard = clipFrames(command.value);
            if (v.main.active && v.clip) {
                const double step = upcomingStep(command.voice, v);
                // Blocks rendered since the asked time was read: move on by as much as the
                // voice itself plays in that span (none headless, where nothing renders
                // between a frame's reads and its commands). A time read from another source
                // is handed over with Follow instead, which needs no such guess.
                const int64_t elapsed = framesRendered_.load(std::memory_order_relaxed) - command.stamp;
                if (elapsed > 0 && elapsed < config_.sampleRate) heard += static_cast<double>(elapsed) * step;
                jumpTo(v, headFromHeard(command.voice, v, intoClip(command.voice, v, heard), step));
            } else {
                v.main.position = heard;
            }
            break;
        }
        case Command::Type::Follow:
            if (!v.clip) break;
            if (followCount_ == static_cast<int>(follows_.size())) resolveFollows();  // never in practice
            v.followSeq = command.seq;
            v.followReference = command.index;
            v.followScale = command.value;
            v.followOffset = command.offset;
            v.followPeriod = command.period;
            follows_[static_cast<size_t>(followCount_++)] = {command.voice, command.seq};
            break;
        case Command::Type::OneShot: {
            if (!command.clip) break;
            OneShot* slot = nullptr;
            for (OneShot& o : oneShots_)
                if (!o.active) {
                    slot = &o;
                    break;
                }
            if (!slot) {
                giveBack(command.clip);  // every one-shot slot busy: this one is dropped
                break;
            }
            slot->active = true;
            slot->owner = command.voice;
            slot->scale = static_cast<float>(command.value);
            slot->reader = ClipReader{};
            slot->reader.clip = command.clip;
            slot->reader.active = true;
            ++v.oneShots;
            break;
        }
        case Command::Type::SetGroup:
            v.mixer = command.index;
            break;
        case Command::Type::SettleTempo:  // handled above: it names a group, not a voice
            break;
    }
}

void AudioSystem::renderVoice(int index, Voice& v, int frames) {
    VoiceControl& c = controls_[static_cast<size_t>(index)];
    const int mixerCount = mixerCount_.load(std::memory_order_acquire);
    AudioMixer* mixer = v.mixer >= 0 && v.mixer < mixerCount ? mixers_[static_cast<size_t>(v.mixer)] : nullptr;
    const float tempo = mixer ? mixer->tempoEnd() : 1.0f;
    const float sourceRate = c.rate.load(std::memory_order_relaxed);
    const float rate1 = sourceRate * tempo;
    if (mixer && v.main.active && sourceRate != 0.0f && sourceRate != 1.0f) mixer->MarkScratched();
    const float gain1 = c.volume.load(std::memory_order_relaxed);
    if (v.rateFresh) {
        // A fresh start takes the rate and volume as they are now: no ramp from stale values.
        v.rate = rate1;
        v.gain = gain1;
        if (rate1 == 0.0f) v.main.motion = 0;  // started while held: stay silent
        v.rateFresh = false;
    } else if (mixer && mixer->tempoSteppedThisBlock()) {
        v.rate = rate1;  // the group's tempo steps at once (a sync's jump hides it)
    }
    v.rate0 = v.rate;
    v.rate1 = rate1;
    v.gain0 = v.gain;
    v.gain1 = gain1;
    float* bus = mixer ? mixer->bus() : master_.data();
    const bool loop = c.loop.load(std::memory_order_relaxed);
    const double outputRate = config_.sampleRate;
    // Only the live head holds at the ends; a fading one ends there as ever.
    v.main.holdAtEnds = !loop && c.holdAtEnds.load(std::memory_order_relaxed);
    v.tail.holdAtEnds = false;
    if (v.main.active && v.main.clip) {
        const double ratio = v.main.clip->frequency() / outputRate;
        const bool shared = mixer && ratio == 1.0 && !v.tail.active &&
                            mixer->sharedReading().Offer(v.main, loop, v.rate0, v.rate1, v.gain0, v.gain1);
        if (!shared) v.main.Render(loop, v.rate0 * ratio, v.rate1 * ratio, v.gain0, v.gain1, bus, frames, &kernels_);
    }
    if (v.tail.active && v.tail.clip) {
        const double ratio = v.tail.clip->frequency() / outputRate;
        if (!v.tail.Render(loop, v.rate0 * ratio, v.rate1 * ratio, v.gain0, v.gain1, bus, frames, &kernels_)) dropTail(v);
    } else if (v.tailOwnsClip) {
        dropTail(v);
    }
    v.rate = rate1;
    v.gain = gain1;
}

const AudioMixer* AudioSystem::groupOf(const Voice& v) const {
    const int mixerCount = mixerCount_.load(std::memory_order_acquire);
    return v.mixer >= 0 && v.mixer < mixerCount ? mixers_[static_cast<size_t>(v.mixer)] : nullptr;
}

double AudioSystem::upcomingStep(int index, const Voice& v) const {
    if (!v.clip) return 0.0;
    const AudioMixer* group = groupOf(v);
    const double rate = static_cast<double>(controls_[static_cast<size_t>(index)].rate.load(std::memory_order_relaxed)) *
                        (group ? group->tempoEnd() : 1.0f);
    return rate * v.clip->frequency() / config_.sampleRate;
}

double AudioSystem::intoClip(int index, const Voice& v, double position) const {
    const double length = v.clip ? static_cast<double>(v.clip->samples()) : 0.0;
    if (length <= 0) return 0.0;
    if (controls_[static_cast<size_t>(index)].loop.load(std::memory_order_relaxed)) return wrappedInto(position, length);
    return std::clamp(position, 0.0, std::nextafter(length, 0.0));
}

double AudioSystem::heardLagFrames(const Voice& v) const {
    if (!v.main.active) return 0.0;
    // The master limiter's look-ahead, and the group's key shift backlog.
    const AudioMixer* group = groupOf(v);
    return limiter_.latencyFrames() + (group ? group->delayFrames() : 0.0);
}

double AudioSystem::heardFromHead(int index, const Voice& v, double head, double step) const {
    const double lag = heardLagFrames(v);
    return lag == 0.0 ? head : intoClip(index, v, head - lag * step);
}

double AudioSystem::headFromHeard(int index, const Voice& v, double heard, double step) const {
    const double lag = heardLagFrames(v);
    return lag == 0.0 ? heard : intoClip(index, v, heard + lag * step);
}

double AudioSystem::heardTime(int index, const Voice& v) const {
    if (!v.clip) return 0.0;
    double step = v.rate * v.clip->frequency() / config_.sampleRate;
    // A head standing at an end does not move, whatever its rate: what is heard is that end.
    if (v.main.holdAtEnds && (v.main.position <= 0.0 || v.main.position >= v.clip->samples())) step = 0.0;
    return heardFromHead(index, v, v.main.position, step) / v.clip->frequency();
}

void AudioSystem::jumpTo(Voice& v, double position) {
    if (!v.main.active) {
        v.main.position = position;
        return;
    }
    // The old head fades out where it is while the new one fades in.
    const ClipReader current = v.main;
    dropTail(v);
    v.tail = v.main;
    v.tail.StartFadeOut();
    v.tailOwnsClip = false;
    v.main = current;
    v.main.position = position;
    v.main.active = true;
    v.main.StartFadeIn();
}

void AudioSystem::resolveFollows() {
    // After the whole batch: every start, clip, group and tempo step of the block is in place,
    // so both heads move at the speeds they keep from here on.
    for (int i = 0; i < followCount_; ++i) {
        const auto [index, seq] = follows_[static_cast<size_t>(i)];
        Voice& v = voices_[static_cast<size_t>(index)];
        if (v.followSeq != seq || !v.clip) continue;
        v.followSeq = 0;
        const int refIndex = v.followReference;
        double referenceSeconds = 0;
        if (refIndex >= 0 && refIndex < kMaxVoices) {
            const Voice& r = voices_[static_cast<size_t>(refIndex)];
            if (r.allocated && r.clip)
                referenceSeconds = heardFromHead(refIndex, r, r.main.position, upcomingStep(refIndex, r)) / r.clip->frequency();
        }
        double target = v.followScale * referenceSeconds + v.followOffset;
        if (v.followPeriod > 0) {
            // Only the phase: the nearest time to where the voice is now that has it.
            const double own = heardTime(index, v);
            target = own + std::remainder(target - own, v.followPeriod);
        }
        const double heard = intoClip(index, v, target * v.clip->frequency());
        jumpTo(v, headFromHeard(index, v, heard, upcomingStep(index, v)));
    }
    followCount_ = 0;
}

// Has to follow renderVoice, which sets the owner's ramps for this block. An owner is still
// allocated, because Release removes its one-shots.
void AudioSystem::renderOneShots(int frames) {
    const int mixerCount = mixerCount_.load(std::memory_order_acquire);
    const double outputRate = config_.sampleRate;
    for (OneShot& o : oneShots_) {
        if (!o.active) continue;
        Voice& owner = voices_[static_cast<size_t>(o.owner)];
        AudioMixer* mixer =
            owner.mixer >= 0 && owner.mixer < mixerCount ? mixers_[static_cast<size_t>(owner.mixer)] : nullptr;
        float* bus = mixer ? mixer->bus() : master_.data();
        const double ratio = o.reader.clip->frequency() / outputRate;
        if (!o.reader.Render(false, owner.rate0 * ratio, owner.rate1 * ratio, owner.gain0 * o.scale,
                             owner.gain1 * o.scale, bus, frames, &kernels_)) {
            giveBack(o.reader.clip);
            --owner.oneShots;
            o = OneShot{};
        }
    }
}

void AudioSystem::Render(float* out, int frames) {
    RenderScope scope;
    const int block = config_.blockSize;
    while (frames > 0) {
        const int n = std::min(frames, block);
        try {
            renderBlock(out, n);
        } catch (...) {
            // Nothing the DSP or a tap throws may reach the device's thread: the block is
            // silent, the epoch stays even, and the main thread reports it.
            std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(n));
            if (renderEpoch_.load(std::memory_order_relaxed) & 1) renderEpoch_.fetch_add(1);
            renderFailures_.fetch_add(1, std::memory_order_relaxed);
        }
        out += static_cast<long>(n) * 2;
        frames -= n;
    }
}

void AudioSystem::renderBlock(float* out, int frames) {
    renderEpoch_.fetch_add(1);
    const TapList& taps = *activeTaps_.load();

    for (int i = 0; i < pendingReturnCount_;) {
        if (!returns_.push(pendingReturns_[static_cast<size_t>(i)])) break;
        pendingReturns_[static_cast<size_t>(i)] = pendingReturns_[static_cast<size_t>(--pendingReturnCount_)];
    }
    Command command;
    while (commands_.pop(command)) apply(command);
    appliedSeq_.store(lastApplied_, std::memory_order_release);
    resolveFollows();

    const size_t samples = static_cast<size_t>(frames) * 2;
    float* master = master_.data();
    std::fill(master, master + samples, 0.0f);
    const bool paused = AudioListener::pause();
    if (!paused || pauseGain_ > 0.0f) {
        const int mixerCount = mixerCount_.load(std::memory_order_acquire);
        for (int m = 0; m < mixerCount; ++m) mixers_[static_cast<size_t>(m)]->BeginBlock(frames, config_.sampleRate);
        for (int i = 0; i < kMaxVoices; ++i) {
            Voice& v = voices_[static_cast<size_t>(i)];
            if (v.allocated) renderVoice(i, v, frames);
        }
        for (int m = 0; m < mixerCount; ++m) {
            AudioMixer* mixer = mixers_[static_cast<size_t>(m)];
            mixer->sharedReading().Render(mixer->bus(), frames, &kernels_);
        }
        renderOneShots(frames);
        for (int m = 0; m < mixerCount; ++m) {
            AudioMixer* mixer = mixers_[static_cast<size_t>(m)];
            mixer->Process(frames);
            const float* bus = mixer->bus();
            for (size_t s = 0; s < samples; ++s) master[s] += bus[s];
        }
        const float target = paused ? 0.0f : 1.0f;
        if (pauseGain_ != target) {
            // Fade across this block into or out of the pause.
            const float step = (target - pauseGain_) / frames;
            for (int f = 0; f < frames; ++f) {
                const float g = pauseGain_ + step * static_cast<float>(f + 1);
                master[2 * f] *= g;
                master[2 * f + 1] *= g;
            }
            pauseGain_ = target;
        }
    }

    for (int t = 0; t < taps.count; ++t)
        if (AudioFilterTap* tap = taps.taps[static_cast<size_t>(t)]; !tap->AfterLimiter())
            tap->OnAudioFilterRead(master, static_cast<int>(samples), 2);

    std::copy(master, master + samples, out);
    limiter_.Process(out, frames);
    for (int t = 0; t < taps.count; ++t)
        if (AudioFilterTap* tap = taps.taps[static_cast<size_t>(t)]; tap->AfterLimiter())
            tap->OnAudioFilterRead(out, static_cast<int>(samples), 2);

    const int64_t rendered = framesRendered_.load(std::memory_order_relaxed) + frames;
    // Odd while the times are stored. Each store releases, so a reader that sees any of them
    // also sees the odd count and throws its copy away (no fences: the thread sanitizer has none).
    publishLock_.BeginWrite();
    publishedFrames_.store(rendered, std::memory_order_release);
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = voices_[static_cast<size_t>(i)];
        if (!v.allocated) continue;
        VoiceControl& c = controls_[static_cast<size_t>(i)];
        c.time.store(heardTime(i, v), std::memory_order_release);
        c.playing.store(v.main.active || v.oneShots > 0, std::memory_order_release);
        c.atEnd.store(v.main.active && v.main.holdAtEnds && v.clip && v.main.position >= v.clip->samples(),
                      std::memory_order_release);
        c.acknowledged.store(v.seq, std::memory_order_release);
    }
    publishLock_.EndWrite();
    framesRendered_.fetch_add(frames, std::memory_order_relaxed);
    renderEpoch_.fetch_add(1);
}

}  // namespace engine
