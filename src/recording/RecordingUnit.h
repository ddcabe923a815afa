#pragma once
// The mix recorder of the play screen. It sits on the finished mix (after the limiter, so what
// is recorded is what is heard): every block goes to the visualizer and, while recording, to
// the WAV file. A tap on the record button starts a recording (after the storage permission);
// a second tap, 30 seconds or the last deck stopping ends it. Then the header is written, the
// conversion popup opens and the MP3 is made on a worker; its outcome comes back as a toast
// and, on success, a share button.
//
// Threads: the audio thread runs the recorder's tap (RecordingTap), which queues the blocks in
// a wait-free ring sized for a whole recording; a writer task (RecordingWriter) appends them to
// the WAV file, makes its header true every second, and at the end writes the final header for
// exactly the blocks in the file and closes it. Everything else runs on the main thread, which
// never waits for either: a stop disarms the tap and asks for the final pass, and the
// conversion starts in the frame after that pass is done. A block that cannot be written ends
// the recording with "save_error", the file holding every block before it and none after.

#include <atomic>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/audio/AudioFilterBehaviour.h"
#include "platform/core/Ref.h"

class RecordingTap;
class RecordingWriter;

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

    bool IsRecording() const { return isRecording_; }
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

    // What the audio thread runs for every block (tests play the audio thread through it).
    void OnAudioFilterRead(float* data, int length, int channels);
    void Describe(nlohmann::json& out) const override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::shared_ptr<engine::AudioFilterTap> audioTap() override;

private:
    enum class Ending { None, Failed };
    // Disarms the tap and asks the writer for the final pass; `then` says what follows it.
    void endRecording(Ending then);
    void afterFinalPass();
    void convert();
    void setSoundsMuted(bool muted);
    void setShareVisible(bool visible);
    void endWithError(const std::string& why);
    void onConverted(bool ok, const std::string& why);
    void shareWait();
    void showToast(const std::string& key);
    static std::string localText(const std::string& key);

    std::shared_ptr<RecordingTap> tap_;
    std::shared_ptr<RecordingWriter> writer_;
    uint16_t recordingNumber_ = 0;
    Ending ending_ = Ending::None;
    bool isRecording_ = false;
    bool isSaving_ = false;
    bool starting_ = false;
    bool enableShare_ = false;
    bool soundsMuted_ = false;
    double recStartTime_ = 0;  // unscaled engine time: monotonic, simulated headless
    std::string lastToastKey_;
    std::shared_ptr<std::atomic<float>> progress_ = std::make_shared<std::atomic<float>>(0.0f);
};
