#pragma once
// The rewarded unlocks. A caller names its case and hands over the unlock; RewardedAds shows
// that case's yes/no popup, and on yes asks the rewarded network for a video, waits up to one
// second (real time) for it to become ready, shows it, and runs the unlock only when the video
// was watched to the end. A skipped or failed video shows a localized toast instead.
//
// Every result puts the time scale and the audio pause back as they were when the request
// began. A request belongs to this component: disabling it ends the request and clears the
// flag, and a result that arrives after the component is gone still runs the unlock (the
// caller's action must cope with a closed interface) but touches nothing else here.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/ads/RewardedVideoSdk.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class PopupYesNo;

enum class AdsCase { UnlockGenre = 0, UnlockEffect = 1 };
const char* AdsCaseName(AdsCase adsCase);

class RewardedAds : public engine::Component {
    ENGINE_COMPONENT(RewardedAds)

public:
    static constexpr const char* PLACEMENT_ID = "rewardedVideo";
    static constexpr float REQUEST_PERIOD = 0.2f;      // seconds between readiness tests
    static constexpr float REQUEST_TIME_LIMIT = 1.0f;  // total waiting before the request fails
    static constexpr double REQUEST_PERIOD_SECONDS = 0.2;

    struct AdsCaseSetup {
        AdsCase id = AdsCase::UnlockGenre;
        engine::Ref<PopupYesNo> popup;
    };

    // Editor fields.
    std::vector<AdsCaseSetup> caseSettings;
    std::string msgSkipped;  // localization key of the skipped toast; empty: no toast
    std::string msgError;    // localization key of the error toast; empty: no toast

    // The RewardedAds of the loaded scenes, or nullptr (none is made).
    static RewardedAds* Instance();

    void ShowPopup(AdsCase adsCase, std::function<void()> onSuccess, const std::vector<std::string>& msgReplacementValues);
    // Starts a request unless one is running.
    void ShowRewardedVideo(std::function<void()> onAnyResult, std::function<void()> onSuccess);

    bool videoIsRequested() const { return videoIsRequested_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void OnDisable() override;

private:
    using Result = engine::RewardedVideoSdk::ShowResult;
    using Handler = std::function<void(Result)>;

    engine::Coroutine RequestRoutine(Handler onComplete);
    Handler makeHandler(std::function<void()> onAnyResult, std::function<void()> onSuccess);

    static engine::Ref<RewardedAds>& instance();

    bool videoIsRequested_ = false;
    int request_ = 0;  // the running request's number; a result of an older one leaves the flag alone
    int requests_ = 0;
    std::vector<std::string> results_;  // for the dump
};
