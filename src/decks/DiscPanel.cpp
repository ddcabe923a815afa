#include "decks/DiscPanel.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "catalogue/PlayerPrefsUtility.h"
#include "decks/MixerHandler.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiMath.h"

using engine::Input;
using engine::Touch;
using engine::TouchPhase;

namespace {
const std::string kGenrePrefix = "Genre_";
const std::string kIsPlayingPrefix = "IsPlaying_";

float distance(engine::Vector2 a, float cx, float cy) { return std::hypot(a.x - cx, a.y - cy); }

// The unsigned angle between two vectors in degrees, 0 when either is (nearly) zero.
float unsignedAngle(engine::Vector3 a, engine::Vector3 b) {
    const double denominator = std::sqrt(double(a.x * a.x + a.y * a.y + a.z * a.z) * double(b.x * b.x + b.y * b.y + b.z * b.z));
    if (denominator < 1e-15) return 0;
    const double dot = std::clamp(double(a.x * b.x + a.y * b.y + a.z * b.z) / denominator, -1.0, 1.0);
    return static_cast<float>(std::acos(dot) * 180.0 / M_PI);
}
// The layout root: the nearest canvas above (or on) the object.
const engine::Canvas* canvasOf(const engine::GameObject& object) {
    for (const engine::GameObject* o = &object; o; o = o->parent())
        if (auto* canvas = o->GetComponent<engine::Canvas>()) return canvas;
    return nullptr;
}
}  // namespace

void DiscPanel::Init(DiscSide id) {
    id_ = id;
    if (mixer) mixer->Init(id);

    const std::string saved = PlayerPrefsUtility::Get<std::string>(kGenrePrefix + ToString(id), "");
    const GameSoundsInfo::Genre* genre = nullptr;
    if (GameSoundsInfo* catalogue = GameSoundsInfo::Instance()) {
        genre = catalogue->FindGenre(saved);
        // Not found: the side's default, the first genre on the left, the second elsewhere.
        const size_t fallback = id == DiscSide::LEFT ? 0 : 1;
        if (!genre && catalogue->allGenres.size() > fallback) genre = &catalogue->allGenres[fallback];
        if (!genre) engine::Log::Error("DiscPanel " + ToString(id) + ": the catalogue has no genre for this deck");
    }  // without a catalogue the deck stays empty; the catalogue has said why, once

    disc_ = discImage ? discImage->GetComponent<engine::RectTransform>() : nullptr;
    MeasureDisc();
    touched = false;

    DefineGenre(genre);
    StopRecord();

    if (!buttonsBound_) {
        buttonsBound_ = true;
        if (playStopButton)
            playStopButton->onClick.Add(*this, [this] {
                if (_isPlaying)
                    StopRecord();
                else
                    PlayRecord();
            });
        if (syncButton)
            syncButton->onClick.Add(*this, [this] {
                if (syncRequest) syncRequest(*this);
            });
        if (openCollection)
            openCollection->onClick.Add(*this, [this] {
                if (openCollectionRequest) openCollectionRequest(*this);
            });
    }
    angles.fill(0);
    times.fill(0);
}

void DiscPanel::MeasureDisc() {
    measuredWidth_ = engine::Screen::width();
    measuredHeight_ = engine::Screen::height();
    if (!disc_) return;
    const engine::Vector2 position = disc_->screenPosition();
    discCenter = engine::Vector3{position.x, position.y, 0};
    const engine::Canvas* canvas = canvasOf(disc_->gameObject());
    const float rootHeight = canvas ? canvas->size().y : static_cast<float>(measuredHeight_);
    discRadius = rootHeight > 0 ? 0.42f * disc_->rect().height / rootHeight * static_cast<float>(measuredHeight_) : 0;
}

void DiscPanel::DefineGenre(const GameSoundsInfo::Genre* genre) {
    genre_ = genre;
    if (discImage) discImage->setEnabled(genre != nullptr);
    if (!genre) return;
    if (discImage) discImage->sprite = genre->discSprite;
    if (track_) {
        // The loop takes the track's place: it loops again, and the deck forgets the track.
        track_.reset();
        PlayerPrefsUtility::Set<std::string>(TrackKey(id_), "");
        if (track) {
            track->setLoop(true);
            track->setHoldAtEnds(false);
        }
    }
    // A new clip stops the source; the next PlayRecord or StopRecord starts it again.
    if (track) track->setClip(genre->melody.get());
    PlayerPrefsUtility::Set<std::string>(kGenrePrefix + ToString(id_), genre->name);
    updateEffectsTempo();
}

std::string DiscPanel::TrackKey(DiscSide side) { return "Track_" + ToString(side); }

void DiscPanel::DefineTrack(std::shared_ptr<const DeckTrack> deckTrack) {
    if (!deckTrack || !deckTrack->clip) return;
    track_ = std::move(deckTrack);
    if (track) {
        // A track plays to its end and stands there; a scratch past either end holds there.
        track->setLoop(false);
        track->setHoldAtEnds(true);
        track->setClip(track_->clip);
    }
    PlayerPrefsUtility::Set<std::string>(TrackKey(id_), track_->path);
    updateEffectsTempo();
    StopRecord();
}

BeatClock DiscPanel::Clock() const {
    if (track_) return {track_->bpm, track_->firstBeatSeconds, true};
    return {genre_ && genre_->bpm > 0 ? genre_->bpm : 0.0, 0.0, false};
}

void DiscPanel::updateEffectsTempo() {
    // The pads of this side play the genre's effects; on a track they play at its beat rate.
    double scale = 1.0;
    if (track_ && track_->bpm > 0 && genre_ && genre_->bpm > 0) scale = track_->bpm / genre_->bpm;
    if (mixer) mixer->SetEffectsTempoScale(scale);
}

void DiscPanel::startTrackIfNeeded() {
    if (track && !track->isPlaying()) track->Play();
}

void DiscPanel::setTrackRate(float rate) {
    if (track) track->setPitch(rate);
}

void DiscPanel::PlayRecord() {
    // A track that played to its end starts again from its top.
    if (track_ && track && track->atEnd()) track->setTime(0);
    startTrackIfNeeded();
    currentPitch = targetPitch = 1;
    setTrackRate(1);
    // While a finger holds the record the sync button stays inert until the next play.
    if (!touched) AllowSync(true);
    setPlaying(true);
    if (playStopImage) playStopImage->sprite = spriteButtonPause;
}

void DiscPanel::StopRecord() {
    startTrackIfNeeded();  // it runs at rate 0
    // A held record keeps its scratch rate; the release brings it to 0.
    if (!touched) setTrackRate(0);
    AllowSync(false);
    setPlaying(false);
    if (playStopImage) playStopImage->sprite = spriteButtonPlay;
}

void DiscPanel::setPlaying(bool playing) {
    _isPlaying = playing;
    PlayerPrefsUtility::Set(kIsPlayingPrefix + ToString(id_), playing);
}

void DiscPanel::AllowSync(bool allow) {
    if (syncButton) syncButton->gameObject().SetActive(allow);
    if (syncButtonFake) syncButtonFake->gameObject().SetActive(!allow);
}

float DiscPanel::tempoFactor() const {
    const float tempo = mixer && mixer->tempoSlider ? mixer->tempoSlider->value() : 0.5f;
    return tempo + 0.5f;
}

double DiscPanel::Bpm() const {
    const BeatClock clock = Clock();
    return clock.known() ? clock.bpm * tempoFactor() : 0.0;
}

bool DiscPanel::jumpRecordFor(float& targetTime) {
    if (!track || !track->clip()) return false;
    const float length = static_cast<float>(track->clip()->length());
    if (length <= 0) return false;
    targetTime = std::fmod(targetTime, length);
    const float current = track->time();
    const float gap = std::min({std::fabs(targetTime - current), std::fabs(targetTime - current + length),
                                std::fabs(targetTime - current - length)});
    // A jump of the loop shows as a jump of the record.
    if (gap > kSyncTolerance) {
        angle = 360.0f * engine::Random::Value();
        TurnDisc();
    }
    return true;
}

void DiscPanel::SyncToTime(float targetTime) {
    if (jumpRecordFor(targetTime)) track->setTime(targetTime);
}

void DiscPanel::SyncToTime(const engine::AudioSource& reference, double beatScale) {
    SyncToTime(reference, BeatLink{beatScale, 0.0, 0.0});
}

void DiscPanel::SyncToTime(const engine::AudioSource& reference, const BeatLink& link) {
    float targetTime = static_cast<float>(reference.time() * link.scale + link.offset);
    if (link.period > 0 && track)
        targetTime = static_cast<float>(track->time() + std::remainder(targetTime - track->time(), link.period));
    if (jumpRecordFor(targetTime)) track->setTimeInStepWith(reference, link.scale, link.offset, link.period);
}

void DiscPanel::Update() {
    // The geometry is taken once, but a desktop window can be resized: measure again then, or
    // the record would only answer where it used to be.
    if (engine::Screen::width() != measuredWidth_ || engine::Screen::height() != measuredHeight_) MeasureDisc();
    if (!isInCollection) UpdateDiscRotation();
    // A track that played to its end stops the deck, as the last groove lifts the arm; a
    // finger that holds it there keeps the deck as it is until it lets go.
    if (track_ && _isPlaying && !touched && track && track->atEnd()) {
        engine::Log::Debug("DiscPanel " + ToString(id_) + ": the track ended");
        StopRecord();
    }
}

void DiscPanel::UpdateDiscRotation() {
    const std::vector<Touch>& touches = Input::Touches();
    const float dt = engine::Time::deltaTime();

    if (touched) {
        const Touch* touch = nullptr;
        for (const Touch& t : touches)
            if (t.fingerId == touchFinger) {
                touch = &t;
                break;
            }
        if (!touch) {
            Release();
            return;
        }
        const engine::Vector2 p = touch->position;
        // Inside the blind zone the record does not turn and the target rate stays.
        if (distance(p, discCenter.x, discCenter.y) > innerBlindZone * discRadius)
            RotateDisc(engine::Vector3{lastTouchPos.x - discCenter.x, lastTouchPos.y - discCenter.y, 0},
                       engine::Vector3{p.x - discCenter.x, p.y - discCenter.y, 0});
        lastTouchPos = p;
        currentPitch = engine::SmoothDamp(currentPitch, targetPitch, pitchVelocity, kSmoothTime, dt);
        // The smoothing only nears a target of 0: a record held still comes to rest, so that
        // the loop stands (and falls silent) instead of creeping on at a vanishing rate.
        if (targetPitch == 0.0f && std::fabs(currentPitch) < kRestRate) {
            currentPitch = 0;
            pitchVelocity = 0;
        }
        setTrackRate(currentPitch);
        if (touch->phase == TouchPhase::Ended || touch->phase == TouchPhase::Canceled) Release();
        return;
    }

    if (_isPlaying) {
        angle += rotationSpeed * dt * tempoFactor();
        if (angle > 360) angle -= 360;
        TurnDisc();
    }
    for (const Touch& t : touches) {
        if (t.phase != TouchPhase::Began) continue;
        const float d = distance(t.position, discCenter.x, discCenter.y);
        if (d > innerBlindZone * discRadius && d < discRadius) {
            touched = true;
            touchFinger = t.fingerId;
            lastTouchPos = t.position;
            // The finger stops the record: the smoothing starts from the rate that now plays
            // (0), not from the rate before the grab, which would swing the loop back up.
            currentPitch = targetPitch = 0;
            pitchVelocity = 0;
            setTrackRate(0);
            break;
        }
    }
}

void DiscPanel::RotateDisc(engine::Vector3 point1, engine::Vector3 point2) {
    const float a = unsignedAngle(point1, point2);
    // Clockwise on screen (x right, y up) is positive.
    const float s = (point2.x * point1.y - point2.y * point1.x) >= 0 ? 1.0f : -1.0f;
    const float v = SolveMA(a * s, engine::Time::deltaTime());
    targetPitch = std::clamp(v / rotationSpeed, -kMaxRate, kMaxRate);
    angle += a * s;
    if (angle < 0) angle += 360;
    if (angle > 360) angle -= 360;
    TurnDisc();
}

float DiscPanel::SolveMA(float angleStep, float deltaTime) {
    constexpr int n = 4;
    float previousTime = 0;
    for (int i = 0; i < n - 1; ++i) {
        angles[i] = angles[i + 1];
        times[i] = times[i + 1];
        previousTime += times[i];
    }
    angles[n - 1] = angleStep;
    times[n - 1] = deltaTime;
    float weighted = 0;
    for (int i = 0; i < n; ++i) weighted += angles[i] * static_cast<float>(i + 1);
    weighted *= 2.0f / (n * (n + 1));
    const float meanTime = (previousTime + deltaTime) / n;
    // Frames without time (a paused clock) give no speed rather than an infinite one.
    if (meanTime <= 0) return 0;
    return weighted / meanTime;
}

void DiscPanel::Release() {
    touched = false;
    currentPitch = targetPitch = _isPlaying ? 1.0f : 0.0f;
    setTrackRate(currentPitch);
    pitchVelocity = 0;
}

void DiscPanel::TurnDisc() {
    // A growing angle turns the record clockwise on screen.
    if (disc_) disc_->localRotation = -angle;
}

void DiscPanel::Describe(nlohmann::json& out) const {
    out["id"] = ToString(id_);
    out["genre"] = genre_ ? nlohmann::json(genre_->name) : nlohmann::json(nullptr);
    if (track_) {
        out["track"] = {{"path", track_->path},
                        {"title", track_->title},
                        {"seconds", track_->clip->length()},
                        {"bpm", track_->bpm},
                        {"firstBeat", track_->firstBeatSeconds}};
    } else {
        out["track"] = nullptr;
    }
    out["bpm"] = Bpm();
    out["isPlaying"] = _isPlaying;
    out["touched"] = touched;
    out["touchFinger"] = touchFinger;
    out["angle"] = angle;
    out["currentPitch"] = currentPitch;
    out["targetPitch"] = targetPitch;
    out["discCenter"] = {discCenter.x, discCenter.y, discCenter.z};
    out["discRadius"] = discRadius;
    out["isInCollection"] = isInCollection;
}
