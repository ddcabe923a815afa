/*
 * Counts reported game events and turns some of them into interstitial ads, with a banner running
 * beside them. StartRoutine claims the shared instance, waits a frame, builds the rule tables and
 * copies the identifiers before Init sends the first requests, which read them. A report then goes
 * from ShowEvent through Show, directly or by way of WaitAndShowAd, to ShowNow. Closing an
 * interstitial leads back to RequestInterstitial, so the next one loads ahead of need. The
 * isEnabled flag gates requests as well as Show, and OnDestroy drops the ads and the instance.
 */
#include "ads/AdmobController.h"

#include <nlohmann/json.hpp>

#include "ads/AdsSettings.h"
#include "ads/HouseAds.h"
#include "platform/ads/RewardedVideoSdk.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace {

std::string prefix(AdsEvent event) { return "ADS: \"" + std::string(AdsEventName(event)) + "\""; }

}  // namespace

// The reference is created on first use and shared by all controllers. StartRoutine fills it and
// OnDestroy empties it.
engine::Ref<AdmobController>& AdmobController::instance() {
    static engine::Ref<AdmobController> ref;
    return ref;
}

AdmobController* AdmobController::Instance() { return instance().getOrNull(); }

// Leaves isEnabled as it is. The identifiers and rules have to be in place before StartRoutine
// resumes from its one-frame wait, because that is when they are copied and indexed.
void AdmobController::ApplySettings(const AdsSettings& settings) {
    bannerIdAndroid = settings.bannerIdAndroid;
    interIdAndroid = settings.interIdAndroid;
    videoIdAndroid = settings.videoIdAndroid;
    testDevices = settings.testDevices;
    isManualBannerSchedule = settings.isManualBannerSchedule;
    logManualVideoInit = settings.logManualVideoInit;
    rules = settings.rules;
}

// --- start ------------------------------------------------------------------------------------

void AdmobController::Start() {
    GiveAdNetworkTheGameContent();  // before anything reaches the network
    StartCoroutine(StartRoutine());
}

void AdmobController::OnDestroy() {
    // A duplicate that removed itself also comes through here, and must not clear the reference to
    // the controller that stays.
    if (instance().getOrNull() == this) instance() = nullptr;
    // While the scenes still stand: the ads let go of their network here, not in a destructor.
    if (interstitial_) interstitial_->OnAdClosed().Remove(closedSubscription_);
    interstitial_.reset();
    bannerView_.reset();
}

engine::Coroutine AdmobController::StartRoutine() {
    if (instance() && instance().getOrNull() != this) {
        // One controller per run: the first keeps itself, and the networks are not set up twice.
        engine::Destroy(gameObject());
        co_return;
    }
    // Claimed before the wait below, so a controller whose routine begins in the meantime finds
    // the place taken and removes itself.
    instance() = this;
    engine::Engine::Current().scenes().DontDestroyOnLoad(gameObject());

    co_await engine::NextFrame{};

    buildRuleTables();
    bannerId_ = bannerIdAndroid;
    interId_ = interIdAndroid;
    videoId_ = videoIdAndroid;
    engine::RewardedVideoSdk::Initialize(videoId_, false);
    if (logManualVideoInit) engine::Log::Debug("ADS: the rewarded video network was initialised manually.");
    Init(true);
}

// A refused rule keeps its slot in showCount_ and is only left out of rulesIndex_, so one index
// serves both rules and showCount_.
void AdmobController::buildRuleTables() {
    rulesIndex_.clear();
    showCount_.assign(rules.size(), 0);
    for (size_t i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        if (rule.rate < 1) {
            // Every rate-th report shows: a rate below 1 has no such report (and would divide by 0).
            engine::Log::Error(prefix(rule.adsEvent) + ": Rule refused: rate " + std::to_string(rule.rate) +
                               " is below 1.");
            continue;
        }
        // The first accepted rule for an event wins. One refused for its rate was never indexed,
        // so it does not block a later rule for the same event.
        if (rulesIndex_.count(rule.adsEvent)) {
            engine::Log::Error(prefix(rule.adsEvent) + ": Rule refused: the event already has a rule.");
            continue;
        }
        rulesIndex_[rule.adsEvent] = i;
    }
}

// --- events -----------------------------------------------------------------------------------

int AdmobController::showCount(AdsEvent event) const {
    auto it = rulesIndex_.find(event);
    return it == rulesIndex_.end() ? -1 : showCount_[it->second];
}

// With skip 2 and rate 3, reports 1 and 2 give n = -1 and 0 and are skipped, reports 3 and 4 give
// 1 and 2 and show nothing, and report 5 gives 3 and calls Show. After that it is reports 8, 11
// and so on.
void AdmobController::ShowEvent(AdsEvent adsEvent) {
    const std::string p = prefix(adsEvent);
    auto it = rulesIndex_.find(adsEvent);
    if (it == rulesIndex_.end()) {
        engine::Log::Error(p + ": Rule is not defined!");
        return;
    }
    const Rule& rule = rules[it->second];
    // Counted before any decision, so a report uses up its turn even when ads are disabled or no
    // interstitial is ready.
    const int count = ++showCount_[it->second];
    const int n = count - rule.skip;
    engine::Log::Debug(p + ": Counter = " + std::to_string(n) + ", Rate = " + std::to_string(rule.rate) + ".");
    if (n <= 0) {
        engine::Log::Debug(p + ": " + std::to_string(count) + " call is skipped (first " + std::to_string(rule.skip) +
                           " calls are skipped).");
        return;
    }
    if (n % rule.rate != 0) return;
    engine::Log::Debug(p + ": Counter is multiple of " + std::to_string(rule.rate) + ", so ADS is meant to be shown.");
    Show(rule.delay);
}

void AdmobController::Show(float time) {
    if (!isEnabled) {
        engine::Log::Debug("ADS: Disabled.");
        return;
    }
    if (time > 0)
        StartCoroutine(WaitAndShowAd(time));
    else
        ShowNow();
}

engine::Coroutine AdmobController::WaitAndShowAd(float time) {
    // Several delayed shows can be waiting at once, hence a counter and not a flag; Describe
    // reports it.
    ++delayedShows_;
    co_await engine::WaitForSeconds{time};  // game time: waits while the game is paused
    --delayedShows_;
    ShowNow();
}

void AdmobController::ShowNow() {
    if (!interstitial_ || !interstitial_->IsLoaded()) {
        engine::Log::Debug("ADS: Interstitial is null or not yet loaded.");
        // A load that failed is tried again, so the next qualifying report can show one.
        const bool busy = interstitial_ && (interstitial_->IsLoading() ||
                                            interstitial_->slot().status == engine::AdSlot::Status::Showing);
        // RequestInterstitial replaces the ad object, which would throw away a load in progress or
        // the ad on screen, so it is called only when neither is under way. The current report
        // shows nothing either way.
        if (!busy) RequestInterstitial();
        return;
    }
    engine::Log::Debug("ADS: Interstitial starts.");
    interstitial_->Show();
}

// --- ads --------------------------------------------------------------------------------------

void AdmobController::Init(bool need) {
    if (need && !inited_) {
        inited_ = true;
        // The banner-and-interstitial network and its mediation adapter need no set-up of
        // their own in the simulation.
        RequestInterstitial();
        RequestBanner(BANNER_PERIOD_MS);
        return;
    }
    // A second Init(true) keeps everything as it is; only Init(false) switches ads off.
    if (need) return;
    // inited_ keeps its value, so after a completed set-up a later Init(true) does not bring the
    // ads back.
    isEnabled = false;
    stopBanner();
}

void AdmobController::RemoveAds() {
    isEnabled = false;
    stopBanner();
}

// Can be called with no banner or no schedule, and repeatedly. The view is hidden but kept, so the
// reload loop, which runs as long as a view exists, has to be stopped explicitly; clearing the id
// makes bannerScheduleRunning report false.
void AdmobController::stopBanner() {
    if (bannerView_) bannerView_->Hide();
    if (bannerRoutine_) StopCoroutine(bannerRoutine_);
    bannerRoutine_ = {};
}

engine::AdRequest AdmobController::GetAdRequest() const {
    engine::AdRequestBuilder builder;
    builder.AddTestDevice("SIMULATOR");
    for (const std::string& id : testDevices) builder.AddTestDevice(id);
    return builder.Build();
}

void AdmobController::RequestInterstitial() {
    if (!isEnabled) return;
    // The subscription belongs to the outgoing ad, so it is removed while that ad still exists.
    if (interstitial_) interstitial_->OnAdClosed().Remove(closedSubscription_);
    interstitial_ = std::make_unique<engine::InterstitialAd>(interId_);
    interstitial_->LoadAd(GetAdRequest());
    closedSubscription_ = interstitial_->OnAdClosed().Add(*this, [this] { HandleAdClosed(); });
}

void AdmobController::HandleAdClosed() {
    if (!isEnabled) return;
    RequestInterstitial();
}

void AdmobController::RequestBanner(int msPeriod) {
    if (!isEnabled) {
        engine::Log::Debug("ADS: Banner NOT REQUIRED (ads disabled).");
        return;
    }
    bannerView_ = std::make_unique<engine::BannerView>(bannerId_, engine::BannerView::Size::SmartBanner, engine::BannerView::Position::Bottom);
    bannerView_->OnAdLoaded().Add(*this, [] { engine::Log::Debug("ADS: Banner LoadAd SUCCESS."); });
    bannerView_->OnAdFailedToLoad().Add(*this, [] { engine::Log::Debug("ADS: Banner LoadAd FAILED."); });
    // The schedule makes the first load itself, so the direct load is only for the unscheduled
    // case, where msPeriod goes unused.
    if (isManualBannerSchedule)
        bannerRoutine_ = StartCoroutine(ScheduleBannerAds(msPeriod));
    else
        bannerView_->LoadAd(GetAdRequest());
}

engine::Coroutine AdmobController::ScheduleBannerAds(int msPeriod) {
    while (bannerView_) {
        bannerView_->LoadAd(GetAdRequest());
        // Dividing by a double keeps fractions of a second: 60000 ms waits 60 s, and 1500 ms would
        // wait 1.5 s.
        co_await engine::WaitForSeconds{msPeriod / 1000.0};
    }
}

// --- dump -------------------------------------------------------------------------------------

void AdmobController::Describe(nlohmann::json& out) const {
    out["isInstance"] = instance().getOrNull() == this;
    out["isEnabled"] = isEnabled;
    out["inited"] = inited_;
    out["bannerId"] = bannerId_;
    out["interId"] = interId_;
    out["videoId"] = videoId_;
    out["rules"] = nlohmann::json::array();
    for (size_t i = 0; i < rules.size(); ++i) {
        const Rule& r = rules[i];
        auto it = rulesIndex_.find(r.adsEvent);
        // Comparing the index, not just the event, tells duplicates apart: if rules 0 and 1 name
        // the same event and rule 0 was accepted, only rule 0 is in force. Before the tables are
        // built no rule is, and the counts read 0.
        const bool inForce = it != rulesIndex_.end() && it->second == i;
        out["rules"].push_back({{"adsEvent", AdsEventName(r.adsEvent)},
                                {"skip", r.skip},
                                {"rate", r.rate},
                                {"delay", r.delay},
                                {"inForce", inForce},
                                {"showCount", i < showCount_.size() ? showCount_[i] : 0}});
    }
    out["interstitial"] = interstitial_ ? engine::AdSlot::Name(interstitial_->slot().status) : "none";
    out["interstitialLoads"] = interstitial_ ? interstitial_->slot().loads : 0;
    out["banner"] = bannerView_ ? (bannerView_->hidden() ? "hidden" : engine::AdSlot::Name(bannerView_->slot().status)) : "none";
    out["bannerLoads"] = bannerView_ ? bannerView_->slot().loads : 0;
    out["bannerScheduleRunning"] = static_cast<bool>(bannerRoutine_);
    out["delayedShows"] = delayedShows_;
}
