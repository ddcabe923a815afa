#include "recording/RecordingUnit.h"

#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "audio/AudioManager.h"
#include "localization/DLocalizationManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/PersistentStorage.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RuntimePermission.h"
#include "platform/audio/ClipReader.h"
#include "recording/AsyncUtility.h"
#include "recording/RecordingTap.h"
#include "recording/RecordingWriter.h"
#include "recording/Share.h"
#include "recording/ToastMessage.h"
#include "ui/PopupAnimation.h"
#include "recording/SaveToWav.h"
#include "recording/WavToMp3.h"
#include "visualizer/TrueVisualizer.h"

namespace {
engine::Ref<RecordingUnit> g_instance;
// Conversions not yet reported, of any recorder (main thread). A recorder of a screen that was
// left may still be converting effect.wav: a new recording must not truncate it meanwhile.
int g_conversionsUnderWay = 0;

double now() { return engine::Engine::Current().clock().unscaledTime(); }
}  // namespace

RecordingUnit* RecordingUnit::Instance() { return g_instance.getOrNull(); }

std::string RecordingUnit::WavPath() { return SaveToWav::FilePath(); }
std::string RecordingUnit::Mp3Path() { return WavToMp3::Mp3PathFor(SaveToWav::FilePath()); }

std::string RecordingUnit::ShareText() {
    return localText("share") + " " + SHARE_TAG + " " + engine::ServiceSettings::Current().storeLink;
}

// ---- lifecycle ----

void RecordingUnit::Awake() {
    g_instance = this;
    // The ring holds a whole recording (and some): a writer held up by slow storage, or a
    // main thread held up for a while, loses nothing.
    tap_ = std::make_shared<RecordingTap>(engine::AudioSystem::Instance().sampleRate(), MAX_SECONDS + 2.0);
    writer_ = std::make_shared<RecordingWriter>(tap_);
    // Found here, on the main thread, and published for the audio thread.
    if (TrueVisualizer* visualizer = TrueVisualizer::Instance()) {
        visualizer->MainThreadInit();
        TrueVisualizer::Publish(visualizer);
    }
}

void RecordingUnit::Start() {
    engine::Ref<RecordingUnit> self = this;
    if (recButton) recButton->onClick.Add(*this, [self] {
        if (self) self->OnRecordButtonClick();
    });
    if (shareButton) shareButton->onClick.Add(*this, [self] {
        if (self && self->enableShare_) self->shareWait();
    });
    setShareVisible(false);
}

void RecordingUnit::Update() {
    SaveToWav::ReportFailures();
    if (recImage) recImage->sprite = IsRecording() ? spriteRecOn : spriteRecOff;
    if (ending_ != Ending::None) {
        if (writer_->finished()) afterFinalPass();
        return;
    }
    if (!IsRecording()) return;
    if (writer_->failed()) {
        // The storage is full (or failing): what follows would be lost too. End with the file
        // valid up to its last whole block, and say so; nothing is converted.
        endRecording(Ending::Failed);
    } else if (tap_->overflowed() || now() - recStartTime_ >= MAX_SECONDS) {
        StopRecording();  // the ring holds more than the longest recording: full means done
    } else {
        writer_->Kick();  // this frame's blocks to the file
    }
}

void RecordingUnit::OnDestroy() {
    // The screen goes mid-recording: the writer still finishes a valid file; the sounds come
    // back; nothing is converted. The tap was removed by OnDisable.
    if (IsRecording()) {
        tap_->Disarm();
        isRecording_ = false;
        writer_->Finish();
    }
    setSoundsMuted(false);
    if (g_instance.getOrNull() == this) g_instance = nullptr;
}

std::shared_ptr<engine::AudioFilterTap> RecordingUnit::audioTap() { return tap_; }

// ---- the audio thread ----

void RecordingUnit::OnAudioFilterRead(float* data, int length, int channels) {
    tap_->OnAudioFilterRead(data, length, channels);
}

// ---- buttons ----

void RecordingUnit::SetRecButtonInteractable(bool interactable) {
    if (recButton) recButton->gameObject().SetActive(interactable);
}

void RecordingUnit::OnRecordButtonClick() {
    // A late permission answer or a quick second tap must not start a recording over one that
    // is being started or saved (it would truncate the file under the converter).
    if (starting_ || isSaving_) return;
    if (!engine::RuntimePermission::HasUserAuthorizedPermission(engine::RuntimePermission::WRITE_EXTERNAL_STORAGE)) {
        engine::Ref<RecordingUnit> self = this;
        // At most one question at a time: a tap while it is open changes nothing.
        // A denial says why nothing was recorded; the next tap asks again.
        engine::RuntimePermission::RequestUserPermission(
            engine::RuntimePermission::WRITE_EXTERNAL_STORAGE,
            [self] {
                if (self) self->OnRecordButtonClick();
            },
            [self] {
                if (self) self->showToast("permission_denied");
            },
            {localText("permission_storage"), localText("permission_allow"), localText("permission_deny")});
        return;
    }
    if (IsRecording()) StopRecording();
    else StartRecording();
}

void RecordingUnit::StartRecording() {
    if (IsRecording() || isSaving_ || starting_ || ending_ != Ending::None || g_conversionsUnderWay > 0) return;
    starting_ = true;
    engine::AudioSystem& audio = engine::AudioSystem::Instance();
    const uint32_t beforeMute = audio.lastSentCommand();
    setSoundsMuted(true);
    // The mute cuts the sounds off with a short fade: the recording begins after it (the
    // record button's own click is never in it). Nothing to wait for when nothing was playing.
    std::optional<uint32_t> silenced;
    if (audio.lastSentCommand() != beforeMute) silenced = audio.lastSentCommand();
    setShareVisible(false);
    enableShare_ = false;
    try {
        SaveToWav::Reset();
        SaveToWav::CreateFile();
    } catch (const std::exception& e) {
        starting_ = false;
        endWithError(e.what());
        return;
    }
    ++recordingNumber_;
    writer_->Begin(recordingNumber_, audio.sampleRate());
    // Past the silenced sounds' fade-out, as it comes out of the limiter's look-ahead.
    tap_->Arm(recordingNumber_, silenced,
              engine::ClipReader::kDeclickFrames + audio.outputLatencyFrames());
    isRecording_ = true;
    recStartTime_ = now();
    starting_ = false;
    engine::Log::Debug("recording: started " + WavPath());
}

void RecordingUnit::StopRecording() {
    if (!IsRecording()) return;
    setSoundsMuted(false);
    isSaving_ = true;
    SetRecButtonInteractable(false);
    if (popupConvert) popupConvert->Show();
    tap_->Disarm();  // from the next block on the audio thread queues nothing
    isRecording_ = false;
    writer_->Finish();
    convert();
}

void RecordingUnit::endRecording(Ending then) {
    tap_->Disarm();  // from the next block on the audio thread queues nothing
    isRecording_ = false;
    ending_ = then;
    writer_->Finish();
}

// The final pass is done: the file is closed with its header (or the header failed).
void RecordingUnit::afterFinalPass() {
    const Ending ending = ending_;
    ending_ = Ending::None;
    SaveToWav::ReportFailures();
    const std::string headerError = writer_->headerError();
    if (ending == Ending::Failed || writer_->failed()) {
        isSaving_ = false;
        if (popupConvert) popupConvert->Hide();
        endWithError("a block could not be written to " + WavPath() + (headerError.empty() ? "" : "; " + headerError));
        return;
    }
    if (!headerError.empty()) {
        isSaving_ = false;
        if (popupConvert) popupConvert->Hide();
        endWithError(headerError);
        return;
    }
}

// The MP3, made on a worker right after the final pass of the WAV file (handed to the runner
// before it, so it is done or under way when the conversion starts).
void RecordingUnit::convert() {
    engine::Ref<RecordingUnit> self = this;
    const std::string wav = WavPath(), mp3 = Mp3Path();
    auto progress = progress_;
    progress->store(0);
    auto writer = writer_;
    auto why = std::make_shared<std::string>();  // written by the work, read by its report
    ++g_conversionsUnderWay;
    AsyncUtility::Run(
        [wav, mp3, progress, writer, why] {
            try {
                writer->AwaitFinished();
                if (writer->failed()) throw std::runtime_error("a block could not be written to " + wav);
                if (!writer->headerError().empty()) throw std::runtime_error(writer->headerError());
                WavToMp3::WaveToMP3(wav, mp3, MP3_BIT_RATE, progress.get());
            } catch (const std::exception& e) {
                *why = e.what();
                throw;
            }
        },
        AbortionCase::OnSceneLoading,
        [self] {
            --g_conversionsUnderWay;
            if (self) self->onConverted(true, "");
        },
        [self, why] {
            --g_conversionsUnderWay;
            if (self) self->onConverted(false, *why);
        });
}

void RecordingUnit::onConverted(bool ok, const std::string& why) {
    if (engine::Engine::Current().tasks().stopping()) {
        // The program is ending: the outcome is logged; no popup, toast or button any more.
        isSaving_ = false;
        engine::Log::Debug(ok ? "recording: converted " + Mp3Path() : "recording: conversion failed: " + why);
        return;
    }
    if (!ok && !why.empty()) engine::Log::Error("recording: " + why);
    isSaving_ = false;
    engine::PersistentStorage::Changed();  // the WAV and the MP3 go to lasting storage
    if (popupConvert) popupConvert->Hide();
    showToast(ok ? "can_share" : "save_error");
    enableShare_ = ok;
    setShareVisible(ok);
    engine::Log::Debug(ok ? "recording: converted " + Mp3Path() : "recording: conversion failed");
    SaveToWav::ReportFailures();
}

// A failure before the conversion (the file could not be made or finished): the file is
// closed, the sounds come back, the person is told, and the recorder is idle again.
void RecordingUnit::endWithError(const std::string& why) {
    engine::Log::Error("recording: " + why);
    // The file is closed already: CreateFile opens nothing when it fails, the final pass
    // closes it on every path.
    isRecording_ = false;
    setSoundsMuted(false);
    enableShare_ = false;
    setShareVisible(false);
    showToast("save_error");
}

void RecordingUnit::shareWait() {
    engine::Ref<RecordingUnit> self = this;
    StartCoroutine([](engine::Ref<RecordingUnit> unit) -> engine::Coroutine {
        co_await engine::WaitForEndOfFrame{};
        if (!unit) co_return;
        if (Share* share = Share::Instance()) share->OnShareTextWithAudio(ShareText(), Mp3Path());
        else engine::Log::Error("recording: no share service on this screen");
    }(self));
}

// ---- helpers ----

std::string RecordingUnit::localText(const std::string& key) {
    DTools::DLocalizationManager* texts = DTools::DLocalizationManager::Instance();
    return texts ? texts->GetDisplayText(key) : std::string();  // as written: "&" not "&amp;"
}

void RecordingUnit::showToast(const std::string& key) {
    lastToastKey_ = key;
    ToastMessage::Show(localText(key));
}

void RecordingUnit::setSoundsMuted(bool muted) {
    if (soundsMuted_ == muted) return;
    soundsMuted_ = muted;
    AudioManager::Instance().SetTemporarySoundMute(muted);
}

void RecordingUnit::setShareVisible(bool visible) {
    if (shareButton) shareButton->gameObject().SetActive(visible);
}

int RecordingUnit::samplesCounter() const {
    // Samples queued in the current recording; 0 again once its outcome is known.
    if (!IsRecording() && !isSaving_ && ending_ == Ending::None) return 0;
    return static_cast<int>(tap_->samplesQueued());
}

double RecordingUnit::secondsRecorded() const {
    if (!IsRecording()) return 0;
    return now() - recStartTime_;
}

void RecordingUnit::Describe(nlohmann::json& out) const {
    out["IsRecording"] = IsRecording();
    out["IsSaving"] = isSaving_;
    out["enableShare"] = enableShare_;
    out["samplesCounter"] = samplesCounter();
    out["currentChannels"] = tap_->channels();
    out["samplesWritten"] = writer_->samplesWritten();
    out["secondsRecorded"] = secondsRecorded();
    out["wavPath"] = WavPath();
    out["mp3Path"] = Mp3Path();
    out["conversionProgress"] = conversionProgress();
    out["lastToast"] = lastToastKey_;
    nlohmann::json wav;
    SaveToWav::Describe(wav);
    out["wav"] = wav;
}
