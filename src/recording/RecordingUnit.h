#pragma once
// The mix recorder of the play screen. It sits on the finished mix (after the limiter, so what
// is recorded is what is heard): every block goes to the visualizer and, while recording, to
// the WAV file. A tap on the record button starts a recording (after the storage permission);
// a second tap, 30 seconds or the last deck stopping ends it. Then the header is written, the
// conversion popup opens and the MP3 is made on a worker; its outcome comes back as a toast
// and, on success, a share button.
//
// Threads: the audio thread runs OnAudioFilterRead; everything else runs on the main thread.
// The recording flag, the sample counter and the open file are shared under SaveToWav's one
// lock: a block is either wholly in the file and counted, or not in the file at all, and no
// block is written after the header. The lock is taken on the audio thread only while
// recording. The channel count is an atomic.

#include <atomic>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/audio/AudioFilterBehaviour.h"
#include "platform/core/Ref.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

class PopupAnimation;

class RecordingUnit : public engine::AudioFilterBehaviour {
    ENGINE_COMPONENT(RecordingUnit)

public:
    static constexpr double MAX_SECONDS = 30.0;
    static constexpr int MP3_BIT_RATE = 320;
    static constexpr const char* SHARE_TAG = "#quorvixplay";

    static RecordingUnit* Instance();

    // Editor fields.
    engine::Ref<engine::Button> recButton;
    engine::Ref<engine::Button> shareButton;
    engine::Ref<engine::Image> recImage;
    std::string spriteRecOff;
    std::string spriteRecOn;
    engine::Ref<PopupAnimation> popupConvert;

    bool IsRecording() const { return isRecording_.load(); }
    bool IsSaving() const { return isSaving_; }
    bool enableShare() const { return enableShare_; }
    // Shows (true) or hides (false) the record button's whole object.
    void SetRecButtonInteractable(bool interactable);

    void OnRecordButtonClick();
    void StartRecording();
    void StopRecording();

    static std::string WavPath();
    static std::string Mp3Path();
    // The share text: the "share" text, the tag and the store link.
    static std::string ShareText();
    // 0..1 while the MP3 is made.
    float conversionProgress() const { return progress_->load(); }
    int samplesCounter() const;
    double secondsRecorded() const;

    void OnAudioFilterRead(float* data, int length, int channels) override;
    bool AfterLimiter() const override { return true; }
    void Describe(nlohmann::json& out) const override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Clears the recording flag and writes the header for what was written, under the lock.
    // Returns the frames declared; `error` says why the header failed, if it did.
    int finishFile(std::string& error);
    void setSoundsMuted(bool muted);
    void setShareVisible(bool visible);
    void endWithError(const std::string& why);
    void onConverted(bool ok);
    void shareWait();
    void showToast(const std::string& key);
    static std::string localText(const std::string& key);

    std::atomic<bool> isRecording_{false};
    int samplesCounter_ = 0;  // under SaveToWav::Mutex()
    std::atomic<int> currentChannels_{0};
    bool isSaving_ = false;
    bool starting_ = false;
    bool enableShare_ = false;
    bool soundsMuted_ = false;
    double recStartTime_ = 0;  // unscaled engine time: monotonic, simulated headless
    std::string lastToastKey_;
    std::shared_ptr<std::atomic<float>> progress_ = std::make_shared<std::atomic<float>>(0.0f);
};
