#pragma once
// An audio source: plays one clip (looping or not) and any number of overlapping one-shots
// through a voice slot of the audio system. Main thread only.
//
//   pitch   playback rate, -3 ... 3: 0 holds the position (the source stays playing),
//           negative values play backwards (wrapping at the loop's start). A change is ramped
//           across the next block. The rate is multiplied by the output group's "Tempo".
//   time    seconds into the clip, as heard: with the group's key shift on, what is heard lags
//           the play head, and both reading and setting a time mean the time heard. Setting it
//           while playing jumps there (crossfaded). What is read back (time, playing) is the
//           state after one rendered block, the same block for every source within a frame; a
//           time given to a playing source lands where it has moved on to, at this source's own
//           speed, by the block the jump takes effect in. To put one source in step with
//           another, hand the other source over (setTimeInStepWith), not a time read from it.
//   volume  0 ... 1 (clamped).
// Assigning a different clip stops the source. Stop rewinds to 0 and cuts the one-shots
// (with a short fade). Play restarts a playing source from the beginning and starts a stopped
// one from its time.

#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace engine {

class AudioMixer;

class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)

public:
    AudioSource();
    ~AudioSource() override;

    // "clip", "playing", "time", "pitch", "volume", "loop" (and the output group's name).
    void Describe(nlohmann::json& out) const override;

    const AudioClipPtr& clip() const { return clip_; }
    void setClip(AudioClipPtr clip);

    void Play();
    void Stop();
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    bool isPlaying() const;

    float time() const;
    void setTime(float seconds);
    // Puts this source in step with another: from the block this takes effect in, the time
    // heard here is `scale` x the time heard at `reference` (carried into this clip as setTime
    // does), wherever both have got to by then and whatever their speeds. Sources started or
    // stepped in tempo in the same frame are in place first.
    // `offset` seconds are added to the time so carried; with a `period` > 0 only the phase
    // within it is taken, the source moving by the least amount that gives it that phase.
    void setTimeInStepWith(const AudioSource& reference, double scale = 1.0, double offset = 0.0, double period = 0.0);

    float pitch() const { return pitch_; }
    void setPitch(float rate);
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    // A clip that does not loop ends the source at either end, as a one-shot; holding, the
    // source instead stands at the end it reached (still playing, silent) until its rate turns
    // it back into the clip, as a record's stylus does at the run-out groove.
    bool holdAtEnds() const { return holdAtEnds_; }
    void setHoldAtEnds(bool hold);
    // A holding source stands at its clip's end (it played or was turned past it).
    bool atEnd() const;
    // Stored only: every source is plain stereo (0).
    float spatialBlend() const { return spatialBlend_; }
    void setSpatialBlend(float blend);
    void setOutputAudioMixerGroup(AudioMixer* group);

protected:
    // A source whose component is disabled or whose object goes inactive falls silent, as in
    // the usual engines; enabling it again does not restart it.
    void OnDisable() override;

private:
    bool acknowledged() const;

    int voice_ = -1;
    AudioClipPtr clip_;
    float pitch_ = 1;
    float volume_ = 1;
    bool loop_ = false;
    bool holdAtEnds_ = false;
    float spatialBlend_ = 0;
    AudioMixer* group_ = nullptr;
    // What the source will report until the audio thread has applied the latest command.
    uint32_t lastCommand_ = 0;
    bool expectPlaying_ = false;
    double expectTime_ = 0;
};

}  // namespace engine
