/*
 * Forwards a source's calls to its voice slot and answers queries on the main thread without
 * waiting for a render. Starts, stops, jumps, clip and group changes go out as numbered commands,
 * while pitch, volume, loop and hold are stored straight into the voice's atomics. Until the
 * readback shows the latest command's number, queries return the expected state kept here, so a
 * change can be read back at once. Without a voice, that expected state is all there is.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"

namespace engine {

AudioSource::AudioSource() {
    AudioSystem& system = AudioSystem::Instance();
    // The reset's number lands in lastCommand_, so a readback left by the slot's previous owner is
    // not taken for this source's state. If no slot is free, voice_ is -1.
    voice_ = system.AcquireVoice(&lastCommand_);
}

AudioSource::~AudioSource() {
    if (voice_ >= 0) AudioSystem::Instance().ReleaseVoice(voice_);
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Describe(nlohmann::json& out) const {
    out["clip"] = clip_ ? nlohmann::json(clip_->name()) : nlohmann::json(nullptr);
    out["playing"] = isPlaying();
    out["time"] = time();
    out["pitch"] = pitch_;
    out["volume"] = volume_;
    out["loop"] = loop_;
    if (holdAtEnds_) out["atEnd"] = atEnd();
    out["output"] = group_ ? nlohmann::json(group_->name()) : nlohmann::json(nullptr);
}

bool AudioSource::acknowledged() const {
    if (voice_ < 0) return false;
    return AudioSystem::Instance().readback(voice_).acknowledged >= lastCommand_;
}

void AudioSource::setClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    clip_ = std::move(clip);
    expectPlaying_ = false;
    expectTime_ = 0;
    if (voice_ >= 0) lastCommand_ = AudioSystem::Instance().SetClip(voice_, clip_);
}

void AudioSource::Play() {
    if (!clip_) return;
    // Read before the expectations change, since both calls may answer from them. After
    // setTime(12) on a stopped source, Play starts at 12; a second Play in the same frame starts
    // at 0.
    const double start = isPlaying() ? 0.0 : time();
    expectPlaying_ = true;
    expectTime_ = start;
    if (voice_ >= 0) lastCommand_ = AudioSystem::Instance().Play(voice_, start);
}

void AudioSource::Stop() {
    expectPlaying_ = false;
    expectTime_ = 0;
    if (voice_ >= 0) lastCommand_ = AudioSystem::Instance().StopVoice(voice_);
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    if (!clip) return;
    if (!std::isfinite(volumeScale)) volumeScale = 0;
    expectPlaying_ = true;
    expectTime_ = time();
    if (voice_ >= 0) lastCommand_ = AudioSystem::Instance().PlayOneShot(voice_, clip, std::max(0.0f, volumeScale));
}

bool AudioSource::isPlaying() const {
    if (!acknowledged()) return expectPlaying_;
    // True while the clip's head is active or a one-shot of this voice still sounds.
    return AudioSystem::Instance().readback(voice_).playing;
}

float AudioSource::time() const {
    if (!clip_) return 0;
    if (!acknowledged()) return static_cast<float>(expectTime_);
    return static_cast<float>(AudioSystem::Instance().readback(voice_).time);
}

void AudioSource::setTime(float seconds) {
    if (!clip_ || !std::isfinite(seconds)) return;
    const double length = clip_->length();
    double t = seconds;
    // A looping clip wraps (a negative time counts back from the end); otherwise clamp.
    if (loop_) {
        // fmod keeps the sign: in a 10 s loop 23 becomes 3, and -3 stays -3 until the length is
        // added, giving 7.
        t = std::fmod(t, length);
        if (t < 0) t += length;
    } else {
        t = std::clamp(t, 0.0, length);
    }
    // Taken before the new command number makes the readback count as out of date.
    expectPlaying_ = isPlaying();
    expectTime_ = t;
    if (voice_ >= 0) lastCommand_ = AudioSystem::Instance().SetTime(voice_, t);
}

void AudioSource::setTimeInStepWith(const AudioSource& reference, double scale, double offset, double period) {
    if (!clip_ || !std::isfinite(scale) || !std::isfinite(offset) || !std::isfinite(period)) return;
    // Until the audio thread has placed it: the reference's time as read now, carried over.
    double t = reference.time() * scale + offset;
    // Nearest time with the wanted phase: at 10.1 with t = 14.0 and period 0.5, the remainder of
    // 3.9 is -0.1, giving 10.0.
    if (period > 0) t = time() + std::remainder(t - time(), period);
    if (voice_ < 0 || reference.voice_ < 0) {
        setTime(static_cast<float>(t));
        return;
    }
    const double length = clip_->length();
    if (loop_) {
        t = std::fmod(t, length);
        if (t < 0) t += length;
    } else {
        t = std::clamp(t, 0.0, length);
    }
    expectPlaying_ = isPlaying();
    expectTime_ = t;
    // The raw scale, offset and period are sent, not t: the audio thread works out the target
    // afresh, and t only serves queries until then.
    lastCommand_ = AudioSystem::Instance().SetTimeInStepWith(voice_, reference.voice_, scale, offset, period);
}

void AudioSource::setPitch(float rate) {
    if (!std::isfinite(rate)) return;
    pitch_ = std::clamp(rate, -3.0f, 3.0f);
    // No command number is involved, so a rate change leaves the readback valid.
    if (voice_ >= 0) AudioSystem::Instance().control(voice_).rate.store(pitch_, std::memory_order_relaxed);
}

void AudioSource::setVolume(float volume) {
    if (!std::isfinite(volume)) return;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voice_ >= 0) AudioSystem::Instance().control(voice_).volume.store(volume_, std::memory_order_relaxed);
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    if (voice_ >= 0) AudioSystem::Instance().control(voice_).loop.store(loop, std::memory_order_relaxed);
}

void AudioSource::setHoldAtEnds(bool hold) {
    holdAtEnds_ = hold;
    if (voice_ >= 0) AudioSystem::Instance().control(voice_).holdAtEnds.store(hold, std::memory_order_relaxed);
}

bool AudioSource::atEnd() const {
    // No expected value is kept for this, so it is false while a command is pending. Standing at
    // the clip's start does not count either.
    if (!clip_ || loop_ || !holdAtEnds_ || !acknowledged()) return false;
    return AudioSystem::Instance().readback(voice_).atEnd;
}

void AudioSource::setSpatialBlend(float blend) {
    if (std::isfinite(blend)) spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
}

void AudioSource::setOutputAudioMixerGroup(AudioMixer* group) {
    group_ = group;
    // Playback carries on across a group change, so the present state becomes the expected one.
    expectPlaying_ = isPlaying();
    expectTime_ = time();
    if (voice_ >= 0) lastCommand_ = AudioSystem::Instance().SetGroup(voice_, group);
}

}  // namespace engine
