#pragma once
// One turntable: a record that turns while the deck plays, a play/stop button, a sync button
// (and its inert look-alike), a button that asks for the genre collection, a mixer channel and
// the audio source that plays the genre's loop. A finger on the record's ring scratches it: the
// loop then plays at a rate, forwards or backwards, that follows the finger's angular speed.
//
// A stopped deck does not stop its source: the source runs at rate 0, which holds the loop's
// position, so a stopped record can be scratched and keeps its place across stop and play.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/DiscSide.h"
#include "catalogue/GameSoundsInfo.h"
#include "decks/BeatMatch.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Input.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"

namespace engine {
class AudioSource;
class Button;
class Image;
class RectTransform;
}  // namespace engine

class MixerHandler;

// A person's own track, made ready for a deck (decoded, its beat found, its overview drawn).
struct DeckTrack {
    std::string path;   // where it was loaded from (what the deck remembers)
    std::string title;  // what the deck shows: the file's name without its folder and extension
    engine::AudioClipPtr clip;
    double bpm = 0;     // 0: no steady beat
    double firstBeatSeconds = 0;
    std::vector<float> peaks;  // the overview, 0..1 per column
};

class DiscPanel : public engine::Component {
    ENGINE_COMPONENT(DiscPanel)
public:
    static constexpr float innerBlindZone = 0.13f;
    static constexpr float rpm = 45.0f;
    static constexpr float kSmoothTime = 0.05f;
    static constexpr float kMaxRate = 3.0f;
    static constexpr float kSyncTolerance = 0.05f;
    static constexpr float kRestRate = 0.01f;  // a held record this slow and slowing stands still

    // Editor fields.
    engine::Ref<engine::Image> discImage;
    engine::Ref<engine::Button> playStopButton;
    engine::Ref<engine::Image> playStopImage;
    std::string spriteButtonPlay;
    std::string spriteButtonPause;
    engine::Ref<engine::Button> syncButton;
    engine::Ref<engine::Button> syncButtonFake;
    engine::Ref<engine::Button> openCollection;
    engine::Ref<MixerHandler> mixer;
    engine::Ref<engine::AudioSource> track;

    // Set by the play-screen controller.
    bool isInCollection = false;
    std::function<void(DiscPanel&)> syncRequest;
    std::function<void(DiscPanel&)> openCollectionRequest;

    void Init(DiscSide id);
    // Puts a genre's loop on the deck (taking off a track that was on it).
    void DefineGenre(const GameSoundsInfo::Genre* genre);
    // Puts a track on the deck in place of its genre's loop, stopped at its top, and remembers
    // it; the genre stays (the pads of this side keep playing its effects). nullptr does nothing.
    void DefineTrack(std::shared_ptr<const DeckTrack> deckTrack);
    const DeckTrack* Track() const { return track_.get(); }
    // How the deck keeps time at speed 1: its genre's tempo, or its track's beat.
    BeatClock Clock() const;
    // The settings key of the deck's remembered track ("Track_" + side).
    static std::string TrackKey(DiscSide side);
    void StopRecord();
    void SyncToTime(float targetTime);
    // Moves the loop onto the beat heard at `reference` (its time x beatScale, reduced into the
    // loop) and keeps it in step from the block that takes effect in, wherever the reference
    // has got to by then; the record jumps as for a time.
    void SyncToTime(const engine::AudioSource& reference, double beatScale);
    // The same through a beat link (scale, a first beat's offset, a track's beat period).
    void SyncToTime(const engine::AudioSource& reference, const BeatLink& link);
    // The beats per minute the deck plays at (its genre's or track's tempo x its tempo); 0 when
    // the catalogue names no tempo for the genre, or the track has no steady beat.
    double Bpm() const;

    DiscSide id() const { return id_; }
    bool IsPlaying() const { return _isPlaying; }
    const GameSoundsInfo::Genre* Genre() const { return genre_; }
    void AllowSync(bool allow);

    // Run-time state (read by tests and the state dump).
    const float rotationSpeed = rpm * 360.0f / 60.0f;  // 270 degrees per second
    bool touched = false;
    int touchFinger = 0;
    engine::Vector2 lastTouchPos;
    float angle = 0;
    float currentPitch = 0;
    float targetPitch = 0;
    float pitchVelocity = 0;
    std::array<float, 4> angles{};
    std::array<float, 4> times{};
    engine::Vector3 discCenter;
    float discRadius = 0;

    void Describe(nlohmann::json& out) const override;

    // Weighted moving average of the angular speed over the last four steps, degrees/second.
    float SolveMA(float angleStep, float deltaTime);

protected:
    void Update() override;

private:
    void PlayRecord();
    // Centre and ring radius in screen pixels, the space touches use.
    void MeasureDisc();
    void UpdateDiscRotation();
    void RotateDisc(engine::Vector3 point1, engine::Vector3 point2);
    void Release();
    void TurnDisc();
    void setPlaying(bool playing);
    void startTrackIfNeeded();
    void setTrackRate(float rate);
    float tempoFactor() const;
    // Reduces a target time into the loop and turns the record when that is a jump; false
    // when there is no loop to move.
    bool jumpRecordFor(float& targetTime);

    DiscSide id_ = DiscSide::LEFT;
    const GameSoundsInfo::Genre* genre_ = nullptr;
    std::shared_ptr<const DeckTrack> track_;
    // Tells the mixer how the pads of this side are carried to the deck's beat rate.
    void updateEffectsTempo();
    engine::Ref<engine::RectTransform> disc_;
    bool _isPlaying = false;
    bool buttonsBound_ = false;
    int measuredWidth_ = 0, measuredHeight_ = 0;  // the screen the geometry was taken on
};
