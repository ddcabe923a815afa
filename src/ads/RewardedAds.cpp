/*
 * Carries a rewarded unlock from the question to the result. ShowPopup wires a popup's yes to
 * ShowRewardedVideo, which marks the request as running, has makeHandler pack the callbacks into
 * one handler and starts RequestRoutine. The routine either fails the request through that handler
 * or passes it to the network's Show. videoIsRequested_ blocks a second request, and request_
 * tells a late result from the current one.
 */
#include "ads/RewardedAds.h"

#include <nlohmann/json.hpp>

#include "ads/HouseAds.h"
#include "localization/DLocalizationManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "recording/ToastMessage.h"
#include "ui/PopupYesNo.h"
#include "ui/SceneInstance.h"

const char* AdsCaseName(AdsCase adsCase) {
    switch (adsCase) {
    case AdsCase::UnlockGenre: return "UnlockGenre";
    case AdsCase::UnlockEffect: return "UnlockEffect";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "";
}

namespace {

// Stays silent when the key is empty or no localization manager exists to look it up.
void toast(const std::string& key) {
    if (key.empty()) return;
    DTools::DLocalizationManager* texts = DTools::DLocalizationManager::Instance();
    if (!texts) return;
    ToastMessage::Show(texts->GetDisplayText(key));
}

}  // namespace

// A function-local static is built on first use, so it does not depend on the initialization order
// of other source files.
engine::Ref<RewardedAds>& RewardedAds::instance() {
    static engine::Ref<RewardedAds> ref;
    return ref;
}

RewardedAds* RewardedAds::Instance() { return FindSceneInstance(instance()); }

void RewardedAds::ShowPopup(AdsCase adsCase, std::function<void()> onSuccess,
                            const std::vector<std::string>& msgReplacementValues) {
    const AdsCaseSetup* setup = nullptr;
    // The first entry with the case's id wins; later duplicates are ignored.
    for (const AdsCaseSetup& entry : caseSettings)
        if (entry.id == adsCase) {
            setup = &entry;
            break;
        }
    // An entry without a popup is treated like a missing one: an error is logged and onSuccess
    // does not run.
    if (!setup || !setup->popup) {
        engine::Log::Error(std::string("ADS: Settings for case \"") + AdsCaseName(adsCase) + "\" NOT FOUND!");
        return;
    }
    PopupYesNo& popup = *setup->popup;
    popup.Show(msgReplacementValues);
    // The callback holds a Ref, not this, so a yes after the component is gone does nothing.
    engine::Ref<RewardedAds> self(this);
    popup.DefineOptions(
        [self, onSuccess] {
            if (RewardedAds* live = self.getOrNull()) live->ShowRewardedVideo(nullptr, onSuccess);
        },
        nullptr);
}

void RewardedAds::ShowRewardedVideo(std::function<void()> onAnyResult, std::function<void()> onSuccess) {
    // The second request is dropped whole; not even its onAnyResult is called.
    if (videoIsRequested_) return;
    // Set before the routine starts, so a second Yes in the same frame finds it.
    videoIsRequested_ = true;
    // request_ also moves on in OnDisable, while requests_ counts starts only: one start and one
    // disable leave them at 2 and 1.
    ++request_;
    ++requests_;
    // The handler is built before the routine starts, so it captures the time scale and audio
    // pause from before any video.
    StartCoroutine(RequestRoutine(makeHandler(std::move(onAnyResult), std::move(onSuccess))));
}

RewardedAds::Handler RewardedAds::makeHandler(std::function<void()> onAnyResult, std::function<void()> onSuccess) {
    auto& clock = engine::Engine::Current().clock();
    const double timeScale = clock.timeScale();
    const bool audioPause = engine::AudioListener::pause();
    // Copies: the result may come after this component is gone.
    return [self = engine::Ref<RewardedAds>(this), request = request_, timeScale, audioPause, onAnyResult, onSuccess,
            msgError = msgError, msgSkipped = msgSkipped](Result result) {
        // Whatever the video did to them, the game goes on as it was.
        if (engine::Engine::HasCurrent()) engine::Engine::Current().clock().setTimeScale(timeScale);
        engine::AudioListener::setPause(audioPause);
        if (RewardedAds* live = self.getOrNull()) {
            // Say request 1 is showing, a disable raises request_ to 2 and a new yes raises it to
            // 3. The late result of request 1 must not clear the flag of request 3, though it is
            // still recorded.
            if (live->request_ == request) live->videoIsRequested_ = false;
            live->results_.push_back(engine::RewardedVideoSdk::Name(result));
        }
        // Runs for every result, before the toast or the unlock.
        if (onAnyResult) onAnyResult();
        switch (result) {
        case Result::Failed: toast(msgError); break;
        case Result::Skipped: toast(msgSkipped); break;
        case Result::Finished:
            if (!onSuccess) break;
            try {
                onSuccess();
            } catch (const engine::DestroyedObjectError& e) {
                // The unlock is stored first; an interface that went away meanwhile is not an error
                // of the video.
                engine::Log::Warning(std::string("ADS: the unlock's interface is gone: ") + e.what());
            }
            break;
        }
    };
}

// The handler is taken by value so that it lives in the coroutine's frame across the waits.
engine::Coroutine RewardedAds::RequestRoutine(Handler onComplete) {
    GiveAdNetworkTheGameContent();
    if (!engine::RewardedVideoSdk::IsInitialized()) {
        engine::Log::Debug("ADS: the rewarded video network is not initialised.");
        onComplete(Result::Failed);
        co_return;
    }
    if (!engine::RewardedVideoSdk::IsSupported()) {
        engine::Log::Debug("ADS: rewarded videos are not supported on this device.");
        onComplete(Result::Failed);
        co_return;
    }
    // A video that is ready already is shown without any wait.
    if (engine::RewardedVideoSdk::IsReady(PLACEMENT_ID)) {
        engine::RewardedVideoSdk::Show(PLACEMENT_ID, onComplete);
        co_return;
    }
    float waited = 0;
    while (true) {
        // The wait in double seconds: 0.2f itself is a hair above 0.2 and would cost a frame.
        co_await engine::WaitForSecondsRealtime{REQUEST_PERIOD_SECONDS};
        if (engine::RewardedVideoSdk::IsReady(PLACEMENT_ID)) {
            engine::RewardedVideoSdk::Show(PLACEMENT_ID, onComplete);
            co_return;
        }
        waited += REQUEST_PERIOD;
        // Checked after readiness, so the last wait still gets its test. The float sum of five
        // periods rounds to exactly 1.0, so the request fails after the fifth wait, about one
        // second in.
        if (waited >= REQUEST_TIME_LIMIT) {
            engine::Log::Debug("Failed to load ADS!");
            onComplete(Result::Failed);
            co_return;
        }
    }
}

void RewardedAds::OnDisable() {
    // The request routine stops with the component; a later Yes must not be ignored for ever.
    StopAllCoroutines();
    // A routine stopped while waiting never calls its handler, so the flag has to be cleared here.
    videoIsRequested_ = false;
    // Makes the number held by any outstanding handler stale.
    ++request_;
}

void RewardedAds::Describe(nlohmann::json& out) const {
    out["videoIsRequested"] = videoIsRequested_;
    out["msgSkipped"] = msgSkipped;
    out["msgError"] = msgError;
    out["requests"] = requests_;
    out["results"] = results_;
    // Set as an array up front, so that no cases dump as [] and not as null.
    out["cases"] = nlohmann::json::array();
    // A null popup in the dump marks a case that ShowPopup would refuse.
    for (const AdsCaseSetup& entry : caseSettings)
        out["cases"].push_back({{"id", AdsCaseName(entry.id)},
                                {"popup", entry.popup ? nlohmann::json(entry.popup->gameObject().path())
                                                      : nlohmann::json(nullptr)}});
}
