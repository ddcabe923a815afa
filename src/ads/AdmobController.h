#pragma once
// The one advertising controller: initialises the two ad networks, keeps one interstitial
// loaded, shows the banner, and decides per reported event (`ShowEvent`) by the event's rule
// whether this occurrence shows an interstitial: the first `skip` reports never do, after that
// every `rate`-th does, after `delay` seconds of game time. Every decision is logged with the
// prefix "ADS: ". The first controller keeps itself across scene loads; later ones remove
// themselves. Its settings (identifiers, rules, test devices) come from AdsSettings.

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "ads/AdsEvent.h"
#include "platform/ads/AdRequest.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

struct AdsSettings;

class AdmobController : public engine::Component {
    ENGINE_COMPONENT(AdmobController)

public:
    struct Rule {
        AdsEvent adsEvent = AdsEvent::SceneAndPopup;
        int skip = 0;
        int rate = 1;  // at least 1; a rule below is refused when the tables are built
        float delay = 0;
    };

    static constexpr int BANNER_PERIOD_MS = 60000;

    // The live controller (set one step into its start routine), or nullptr.
    static AdmobController* Instance();

    // Settings, as the layout gives them.
    bool isEnabled = true;
    bool logManualVideoInit = false;
    bool isManualBannerSchedule = false;
    std::string bannerIdAndroid;
    std::string interIdAndroid;
    std::string videoIdAndroid;
    std::vector<std::string> testDevices;
    std::vector<Rule> rules;
    void ApplySettings(const AdsSettings& settings);

    void ShowEvent(AdsEvent adsEvent);
    // need true: initialise the networks and request the ads (once; later calls do nothing);
    // need false: switch advertising off.
    void Init(bool need);
    // Switches advertising off: hides the banner and stops its reloads.
    void RemoveAds();
    void Show(float time);
    void HandleAdClosed();

    bool inited() const { return inited_; }
    const engine::InterstitialAd* interstitial() const { return interstitial_.get(); }
    const engine::BannerView* bannerView() const { return bannerView_.get(); }
    bool bannerScheduleRunning() const { return static_cast<bool>(bannerRoutine_); }
    // How many times the event's rule has been reported (-1 without a rule).
    int showCount(AdsEvent event) const;

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Coroutine StartRoutine();
    engine::Coroutine WaitAndShowAd(float time);
    engine::Coroutine ScheduleBannerAds(int msPeriod);
    void buildRuleTables();
    void RequestBanner(int msPeriod);
    engine::AdRequest GetAdRequest() const;
    void RequestInterstitial();
    void ShowNow();
    void stopBanner();

    static engine::Ref<AdmobController>& instance();

    std::string bannerId_, interId_, videoId_;
    bool inited_ = false;
    std::map<AdsEvent, size_t> rulesIndex_;  // into rules
    std::vector<int> showCount_;             // per entry of rules
    std::unique_ptr<engine::InterstitialAd> interstitial_;
    engine::Subscription closedSubscription_;
    std::unique_ptr<engine::BannerView> bannerView_;
    engine::CoroutineId bannerRoutine_;
    int delayedShows_ = 0;
};
