#include "recording/RecordingUnit.h"

#include <mutex>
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
#include "recording/AsyncUtility.h"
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
    if (IsRecording() && SaveToWav::FailedBlocks() > 0) {
        // The storage is full (or failing): what follows would be lost too. End now with the
        // file valid up to its last whole block, and say so; nothing is converted.
        std::string headerError;
        finishFile(headerError);
        endWithError("a block could not be written to " + WavPath() +
                     (headerError.empty() ? "" : "; " + headerError));
        return;
    }
    if (IsRecording() && now() - recStartTime_ >= MAX_SECONDS) StopRecording();
}

void RecordingUnit::OnDestroy() {
    // The screen goes mid-recording: keep a valid file, give the sounds back, convert nothing.
    // The tap was removed by OnDisable, so no block is on its way.
    if (IsRecording()) {
        std::string headerError;
        finishFile(headerError);
        if (!headerError.empty()) engine::Log::Error("recording: " + headerError);
    }
    setSoundsMuted(false);
    if (g_instance.getOrNull() == this) g_instance = nullptr;
}

// ---- the audio thread ----

void RecordingUnit::OnAudioFilterRead(float* data, int length, int channels) {
    TrueVisualizer::UsePublished(data, length);
    currentChannels_.store(channels, std::memory_order_relaxed);
    if (!isRecording_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(SaveToWav::Mutex());
    if (!isRecording_.load(std::memory_order_relaxed)) return;  // stopped meanwhile
    samplesCounter_ += SaveToWav::ConvertAndWriteLocked(data, length);  // only what was written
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
        engine::RuntimePermission::RequestUserPermission(engine::RuntimePermission::WRITE_EXTERNAL_STORAGE,
                                                         [self] {
                                                             if (self) self->OnRecordButtonClick();
                                                         },
                                                         {}, localText("permission_storage"));
        return;
    }
    if (IsRecording()) StopRecording();
    else StartRecording();
}

void RecordingUnit::StartRecording() {
    if (IsRecording() || isSaving_ || starting_ || g_conversionsUnderWay > 0) return;
    starting_ = true;
    setSoundsMuted(true);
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
    {
        std::lock_guard lock(SaveToWav::Mutex());
        samplesCounter_ = 0;
        isRecording_.store(true, std::memory_order_release);
    }
    recStartTime_ = now();
    starting_ = false;
    engine::Log::Debug("recording: started " + WavPath());
}

void RecordingUnit::StopRecording() {
    if (!IsRecording()) return;
    setSoundsMuted(false);
    isSaving_ = true;
    std::string headerError;
    const int frames = finishFile(headerError);
    SaveToWav::ReportFailures();
    SetRecButtonInteractable(false);
    if (!headerError.empty()) {
        isSaving_ = false;
        endWithError(headerError);
        return;
    }
    engine::Log::Debug("recording: stopped after " + std::to_string(frames) + " frames");
    if (popupConvert) popupConvert->Show();
    engine::Ref<RecordingUnit> self = this;
    const std::string wav = WavPath(), mp3 = Mp3Path();
    auto progress = progress_;
    progress->store(0);
    ++g_conversionsUnderWay;
    AsyncUtility::Run([wav, mp3, progress] { WavToMp3::WaveToMP3(wav, mp3, MP3_BIT_RATE, progress.get()); },
                      AbortionCase::OnSceneLoading,
                      [self] {
                          --g_conversionsUnderWay;
                          if (self) self->onConverted(true);
                      },
                      [self] {
                          --g_conversionsUnderWay;
                          if (self) self->onConverted(false);
                      });
}

void RecordingUnit::onConverted(bool ok) {
    isSaving_ = false;
    engine::PersistentStorage::Changed();  // the WAV and the MP3 go to lasting storage
    if (popupConvert) popupConvert->Hide();
    showToast(ok ? "can_share" : "save_error");
    enableShare_ = ok;
    {
        std::lock_guard lock(SaveToWav::Mutex());
        samplesCounter_ = 0;
    }
    setShareVisible(ok);
    engine::Log::Debug(ok ? "recording: converted " + Mp3Path() : "recording: conversion failed");
}

// A failure before the conversion (the file could not be made or finished): the file is
// closed, the sounds come back, the person is told, and the recorder is idle again.
void RecordingUnit::endWithError(const std::string& why) {
    engine::Log::Error("recording: " + why);
    {
        // The file is closed already: CreateFile opens nothing when it fails, WriteHeader
        // closes on every path.
        std::lock_guard lock(SaveToWav::Mutex());
        isRecording_.store(false);
        samplesCounter_ = 0;
    }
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

int RecordingUnit::finishFile(std::string& error) {
    std::lock_guard lock(SaveToWav::Mutex());
    isRecording_.store(false);  // from here on the audio thread appends nothing
    // No block arrived (channels still 0): the device's stereo, zero frames.
    const int channels = currentChannels_.load() > 0 ? currentChannels_.load() : 2;
    const int frames = samplesCounter_ / channels;
    try {
        SaveToWav::WriteHeaderLocked(engine::AudioSystem::Instance().sampleRate(), channels, frames);
    } catch (const std::exception& e) {
        error = e.what();
    }
    return frames;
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
    std::lock_guard lock(SaveToWav::Mutex());
    return samplesCounter_;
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
    out["currentChannels"] = currentChannels_.load();
    out["secondsRecorded"] = secondsRecorded();
    out["wavPath"] = WavPath();
    out["mp3Path"] = Mp3Path();
    out["conversionProgress"] = conversionProgress();
    out["lastToast"] = lastToastKey_;
    nlohmann::json wav;
    SaveToWav::Describe(wav);
    out["wav"] = wav;
}
