/*
 * Simulates ad loading and display inside the engine: a load gets a due time, is later resolved to
 * filled or failed, and filled ads are drawn as house ads on a canvas that outlives scene changes.
 * Interstitials and banners share their slots with the objects callers hold, while the single
 * rewarded video has its own slot and reloads itself. Both full-screen kinds stop game time and
 * audio and hold the back key until they close, so the timing here is unscaled. Update works in a
 * fixed order: back key, due loads, postponed failure callbacks, then the video countdown.
 */
#include "platform/ads/SimulatedAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioListener.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/LayoutKit.h"

namespace engine {

using Result = RewardedVideoSdk::ShowResult;

namespace {

constexpr const char* kRootName = "AdNetwork";

// Unscaled, because a full-screen ad sets the time scale to 0 and loads must still come due behind
// it.
double now() { return Engine::Current().clock().unscaledTime(); }

// A fill decided by the configured rate (1 always fills, 0 never).
bool filled() {
    const double rate = ServiceSettings::Current().adFillRate;
    if (rate >= 1.0) return true;
    if (rate <= 0.0) return false;
    // With a rate of 0.25, a draw of 0.1 fills and one of 0.6 does not. The two extremes are
    // settled above without drawing a number.
    return Random::Value() < rate;
}

double latency() {
    const double seconds = ServiceSettings::Current().adLatency;
    // A negative, NaN or infinite setting counts as 0; a NaN or infinite due time would never be
    // reached.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

const Color kInk{0.957f, 0.945f, 1.0f, 1.0f};
const Color kAmber{1.0f, 0.698f, 0.18f, 1.0f};

// A function-local static, so the content can be set before any network exists and carries over to
// a network made later.
AdNetworkContent& gameContent() {
    static AdNetworkContent content;
    return content;
}

}  // namespace

void SimulatedAdNetwork::SetContent(AdNetworkContent content) {
    gameContent() = std::move(content);
    // Labels built before the content arrived are still empty and get their words now. Labels
    // already written are left alone, so setting new content later does not rewrite them.
    if (SimulatedAdNetwork* network = Find())
        for (WordLabel& word : network->words_)
            if (word.label && !word.localized && gameContent().localize) {
                gameContent().localize(*word.label, word.key);
                word.localized = true;
            }
}

Text& SimulatedAdNetwork::wordLabel(GameObject& parent, const std::string& name, const std::string& key, Vector2 pos,
                                    Vector2 size, float fontSize, Color color) {
    Text& label = layout::Label(parent, name, "", pos, size, fontSize, color);
    // The flag records whether the word is written right here or left for SetContent.
    words_.push_back({&label, key, static_cast<bool>(gameContent().localize)});
    if (gameContent().localize) gameContent().localize(label, key);
    return label;
}

// --- finding and making ---------------------------------------------------------------------

namespace {
// The network made last; it dies with its engine.
Ref<SimulatedAdNetwork>& current() {
    // Reads as null once the network is destroyed, which lets Find report that there is none and
    // Instance make a new one.
    static Ref<SimulatedAdNetwork> ref;
    return ref;
}
}  // namespace

SimulatedAdNetwork* SimulatedAdNetwork::Find() { return current().getOrNull(); }

SimulatedAdNetwork& SimulatedAdNetwork::Instance() {
    if (auto* network = Find()) return *network;
    return create();
}

SimulatedAdNetwork& SimulatedAdNetwork::create() {
    GameObject& root = Engine::Current().scenes().dontDestroyOnLoadScene().CreateObject(kRootName);
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().sortingOrder = kSortingOrder;
    root.AddComponent<OrientationLayout>();
    auto& network = root.AddComponent<SimulatedAdNetwork>();
    // The views come before the portrait layout, which looks them up by path, and both before the
    // network is published, so Find never returns a half-built one.
    network.buildViews(root);
    network.layOutPortrait(root);
    current() = &network;
    return network;
}

void SimulatedAdNetwork::buildViews(GameObject& root) {
    // The banner: a strip at the very bottom, 640 wide.
    auto& bannerImage = layout::Image(root, "AdBanner", "ad_banner", {0, 0}, {640, 60});
    auto& bannerRect = *bannerImage.GetComponent<RectTransform>();
    bannerRect.SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    // The strip is 60 high, so a centre 30 above the edge rests it on the bottom of the screen. In
    // portrait it is scaled by 1.5 to 90, hence the 45 there.
    bannerRect.anchoredPosition = {0, 30};
    banner_ = &bannerImage.gameObject();
    bannerPicture_ = &layout::Image(*banner_, "Picture", "", {-290, 0}, {52, 52}, false);
    wordLabel(*banner_, "Label", "ad_label", {-200, 17}, {110, 22}, 16, kAmber)
        .SetAlignment(HorizontalAlign::Left, VerticalAlign::Middle);
    bannerTitle_ = &layout::Label(*banner_, "Title", "", {40, -6}, {460, 40}, 24, kInk);
    banner_->SetActive(false);

    // The interstitial: a house ad over a dark veil that takes every tap.
    GameObject& inter = layout::Stretched(root, "AdInterstitial");
    auto& veil = layout::Stretched(inter, "Backdrop").AddComponent<Image>();
    veil.color = {0.0f, 0.0f, 0.0f, 0.85f};
    auto& panel = layout::Image(inter, "Panel", "popup_panel_small", {0, 0}, {800, 460});
    interstitialPicture_ = &layout::Image(panel.gameObject(), "Picture", "", {-220, 10}, {240, 240}, false);
    interstitialTitle_ = &layout::Label(panel.gameObject(), "Title", "", {130, 10}, {420, 240}, 40, kInk);
    wordLabel(panel.gameObject(), "Label", "ad_label", {-260, 190}, {220, 30}, 20, kAmber)
        .SetAlignment(HorizontalAlign::Left, VerticalAlign::Middle);
    auto& interClose = layout::Button(panel.gameObject(), "Close", "btn_close", {360, 190}, {90, 90});
    interClose.onClick.Add(*this, [this] { OnCloseInterstitial(); });
    interstitial_ = &inter;
    inter.SetActive(false);

    // The rewarded video: a full-screen countdown.
    GameObject& overlay = layout::Stretched(root, "AdOverlay");
    auto& black = layout::Stretched(overlay, "Backdrop").AddComponent<Image>();
    black.color = {0.02f, 0.01f, 0.05f, 1.0f};
    videoPicture_ = &layout::Image(overlay, "Picture", "", {0, 110}, {420, 420}, false);
    wordLabel(overlay, "Label", "ad_label", {-760, 480}, {320, 50}, 32, kAmber)
        .SetAlignment(HorizontalAlign::Left, VerticalAlign::Middle);
    videoTitle_ = &layout::Label(overlay, "Title", "", {0, -170}, {1200, 80}, 52, kInk);
    countdown_ = &layout::Label(overlay, "Countdown", "", {0, -260}, {400, 60}, 40, kInk);
    auto& track = layout::Image(overlay, "Progress", "slider_track_h", {0, -330}, {900, 24}, false);
    videoProgress_ = &layout::Image(track.gameObject(), "Fill", "slider_fill_h", {0, 0}, {900, 24}, false);
    videoProgress_->fillMethod = FillMethod::Horizontal;
    videoProgress_->fillAmount = 0;
    auto& skip = layout::Button(overlay, "Skip", "button_wide_alt", {720, -440}, {320, 100});
    wordLabel(skip.gameObject(), "Text", "ad_skip", {0, 0}, {300, 90}, 36, kInk);
    skip.onClick.Add(*this, [this] { OnSkip(); });
    auto& close = layout::Button(overlay, "Close", "btn_close", {860, 440}, {90, 90});
    close.onClick.Add(*this, [this] { OnCloseVideo(); });
    // Kept so that refreshVideoView can swap the two buttons when the video ends.
    skip_ = &skip.gameObject();
    close_ = &close.gameObject();
    overlay_ = &overlay;
    overlay.SetActive(false);
}

void SimulatedAdNetwork::layOutPortrait(GameObject& root) {
    // An upright window: the banner across the screen's width, the ads' words and buttons as
    // large as a fingertip and readable on a phone.
    using layout::Portrait;
    // A path that finds nothing is passed over silently, so a view renamed in buildViews must be
    // renamed here too or it loses its portrait layout.
    auto place = [&root](const char* path, const layout::Placement& placement) {
        if (GameObject* object = root.Find(path)) Portrait(*object, placement);
    };
    // The canvas matches width and height halfway: a phone's 9:19.5 screen is about 980 units wide.
    place("AdBanner", {.position = Vector2{0, 45}, .scale = Vector2{1.5f, 1.5f}});
    // Sizes inside the strip are multiplied by its scale: a font of 23 appears as 34.5 units.
    place("AdBanner/Label", {.position = Vector2{-215, 17}, .size = Vector2{70, 26}, .fontSize = 23, .minFontSize = 23});
    place("AdInterstitial/Panel", {.scale = Vector2{1.2f, 1.2f}});
    place("AdInterstitial/Panel/Label", {.fontSize = 28, .minFontSize = 28});
    place("AdInterstitial/Panel/Close", {.position = Vector2{330, 170}, .size = Vector2{110, 110}});
    place("AdOverlay/Label", {.position = Vector2{-300, 880}, .size = Vector2{320, 50}, .fontSize = 36, .minFontSize = 36});
    place("AdOverlay/Title", {.size = Vector2{1000, 80}});
    place("AdOverlay/Skip", {.position = Vector2{270, -700}, .size = Vector2{400, 132}});
    place("AdOverlay/Close", {.position = Vector2{400, 860}, .size = Vector2{132, 132}});
}

// --- house ads --------------------------------------------------------------------------------

int SimulatedAdNetwork::nextGenre() {
    // Without a catalogue, or with an empty one, the result is -1, which dressHouseAd turns into
    // the fallback ad.
    const int count = gameContent().houseAds ? static_cast<int>(gameContent().houseAds().size()) : 0;
    if (count == 0) return -1;
    // One cursor serves all ad kinds. With 3 house ads, a cursor at 2 moves to 0; the remainder
    // also brings it back into range if the catalogue has shrunk, as 7 becomes 8 % 3 = 2.
    genreCursor_ = (genreCursor_ + 1) % count;
    return genreCursor_;
}

void SimulatedAdNetwork::dressHouseAd(int genre, Image* picture, Text* title,
                                      const std::string& prefix) {
    // The catalogue is asked for again here, so an index chosen when the ad filled may no longer
    // fit; the range check then picks the fallback title and sprite.
    const std::vector<HouseAd> ads = gameContent().houseAds ? gameContent().houseAds() : std::vector<HouseAd>{};
    const bool known = genre >= 0 && genre < static_cast<int>(ads.size());
    const std::string name = known ? ads[static_cast<size_t>(genre)].title : "Quorvix DJ";
    if (picture) picture->sprite = known ? ads[static_cast<size_t>(genre)].sprite : "app_icon";
    if (title) title->text = prefix + name;
}

// --- loads ------------------------------------------------------------------------------------

void SimulatedAdNetwork::Load(const std::shared_ptr<AdSlot>& slot, const AdRequest&) {
    if (!slot) return;
    slot->status = AdSlot::Status::Loading;
    // Each call restarts the wait, even for an ad that was already loaded. At 10 seconds with a
    // latency of 2, the load resolves at the first check from 12 on.
    slot->readyAt = now() + latency();
    ++slot->loads;
    // A slot is listed once however often it loads, and the list shares its ownership until
    // Forget.
    if (std::find(slots_.begin(), slots_.end(), slot) == slots_.end()) slots_.push_back(slot);
}

void SimulatedAdNetwork::Forget(const AdSlot& slot) {
    // Matched by address, since the caller passes the slot itself and not its shared pointer.
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [&](auto& s) { return s.get() == &slot; }),
                 slots_.end());
}

// Runs from Update and also from IsRewardedReady, so load events can fire in the middle of a
// readiness query.
void SimulatedAdNetwork::resolveLoads(double t) {
    // Copied: a handler may load again or drop its ad.
    std::vector<std::shared_ptr<AdSlot>> due;
    for (auto& slot : slots_)
        if (slot->status == AdSlot::Status::Loading && slot->readyAt <= t) due.push_back(slot);
    // The shared pointers keep each slot alive while its handlers run, even if one of them
    // destroys the ad.
    for (auto& slot : due) {
        // A handler run earlier in this loop may have called IsRewardedReady, which resolves the
        // same slots; without this check they would resolve twice.
        if (slot->status != AdSlot::Status::Loading) continue;
        if (filled()) {
            // Status, genre and view are set before the event, so a handler can show the ad or
            // load it again at once.
            slot->status = AdSlot::Status::Loaded;
            slot->genre = nextGenre();
            if (slot->kind == AdSlot::Kind::Banner) {
                bannerSlot_ = slot.get();
                dressHouseAd(slot->genre, bannerPicture_.getOrNull(), bannerTitle_.getOrNull(), "Quorvix DJ · ");
                // A banner hidden while its load was running still fills, but stays out of sight.
                if (banner_) banner_->SetActive(!slot->hidden);
            }
            slot->loaded.Invoke();
        } else {
            slot->status = AdSlot::Status::Failed;
            // There is no retry for these slots; the owner has to load again.
            slot->failedToLoad.Invoke();
        }
    }
    // The rewarded video keeps trying until it has one.
    if (rewardedInitialized_ && rewarded_.status == AdSlot::Status::Loading && rewarded_.readyAt <= t) {
        // No event is fired for the rewarded video; callers learn of a fill by asking
        // IsRewardedReady.
        if (filled()) {
            rewarded_.status = AdSlot::Status::Loaded;
            rewarded_.genre = nextGenre();
        } else {
            // The floor matters when the latency is 0: the retry would otherwise be due again at
            // once, on every frame and every check.
            startRewardedLoad(t, std::max(latency(), kMinRetrySeconds));
        }
    }
}

// The slot's status stays as it is, so a load still running resolves after this.
void SimulatedAdNetwork::HideBanner(const AdSlot& slot) {
    if (slot.kind != AdSlot::Kind::Banner) return;
    if (banner_) banner_->SetActive(false);
    bannerSlot_ = nullptr;
}

// --- interstitials ----------------------------------------------------------------------------

void SimulatedAdNetwork::ShowInterstitial(const std::shared_ptr<AdSlot>& slot) {
    // A request that cannot be met is dropped without an event. Only one full-screen ad may be up,
    // because interstitials and videos share one saved pause state and one key overlay.
    if (!slot || slot->status != AdSlot::Status::Loaded || shownInterstitial_ || video_.showing) return;
    slot->status = AdSlot::Status::Showing;
    // Shared ownership, so the ad can still be closed if its owner is destroyed while it shows.
    shownInterstitial_ = slot;
    ++interstitialsShown_;
    dressHouseAd(slot->genre, interstitialPicture_.getOrNull(), interstitialTitle_.getOrNull(), "Quorvix DJ\n");
    if (interstitial_) interstitial_->SetActive(true);
    holdKeys();
    pauseGame();
}

void SimulatedAdNetwork::OnCloseInterstitial() {
    if (!shownInterstitial_) return;
    // Moved out first, so that no interstitial counts as shown when the closed handler runs and
    // the handler may show another.
    std::shared_ptr<AdSlot> slot = std::move(shownInterstitial_);
    shownInterstitial_.reset();
    slot->status = AdSlot::Status::Idle;  // shown once; the owner loads a new one
    if (interstitial_) interstitial_->SetActive(false);
    releaseKeys();
    resumeGame();
    // Comes last, after keys, time and audio are given back, so a handler sees the game in its own
    // state.
    slot->closed.Invoke();
}

// --- rewarded videos --------------------------------------------------------------------------

void SimulatedAdNetwork::InitializeRewarded(const std::string& gameId, bool testMode) {
    // The first call decides; a later identifier or test mode is ignored.
    if (rewardedInitialized_) return;
    rewardedInitialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    startRewardedLoad(now(), latency());
}

// Only sets the due time; whether the video fills is decided in resolveLoads. It serves the first
// load, the retries and the successor of a used video.
void SimulatedAdNetwork::startRewardedLoad(double t, double delay) {
    rewarded_.status = AdSlot::Status::Loading;
    rewarded_.readyAt = t + delay;
    ++rewarded_.loads;
}

// The placement is ignored, since one video serves all of them.
bool SimulatedAdNetwork::IsRewardedReady(const std::string&) {
    ++readyChecks_;
    // A load due now counts as done, whichever of us runs first in the frame.
    resolveLoads(now());
    return rewardedInitialized_ && rewarded_.status == AdSlot::Status::Loaded && !video_.showing;
}

void SimulatedAdNetwork::ShowRewarded(const std::string& placementId, std::function<void(Result)> onResult) {
    // Judged by the status as it stands: a load that is due but not yet resolved counts as not
    // ready.
    const bool ready = rewardedInitialized_ && rewarded_.status == AdSlot::Status::Loaded && !video_.showing &&
                       !shownInterstitial_;
    const auto outcome = ServiceSettings::Current().rewardedOutcome;
    // A configured failure uses up a ready video and starts the next load, while a request that
    // was not ready leaves the running load and its due time alone.
    if (!ready || outcome == RewardedOutcome::Failed) {
        if (ready) startRewardedLoad(now(), latency());  // the failed video is used up
        // Exactly one result, from the next frame, like a real SDK's callback.
        pendingFailures_.push_back(std::move(onResult));
        return;
    }
    video_.showing = true;
    video_.placement = placementId;
    // A negative length counts as 0, and the video then ends at the next Update.
    video_.remaining = std::max(0.0, ServiceSettings::Current().adVideoSeconds);
    video_.ended = false;
    video_.onResult = std::move(onResult);
    ++videosShown_;
    // Uses the genre now, before the load started below can fill and replace it.
    dressHouseAd(rewarded_.genre, videoPicture_.getOrNull(), videoTitle_.getOrNull(), "Quorvix DJ · ");
    // Kept apart because the remaining time runs down and the progress bar needs both values.
    videoLength_ = video_.remaining;
    startRewardedLoad(now(), latency());  // the next one loads while this one plays
    if (overlay_) overlay_->SetActive(true);
    holdKeys();
    pauseGame();
    refreshVideoView();
}

// Skipping works only while the video runs and closing only after it has ended, so a stray call in
// the wrong state gives no result.
void SimulatedAdNetwork::OnSkip() {
    if (video_.showing && !video_.ended) finishVideo(Result::Skipped);
}

void SimulatedAdNetwork::OnCloseVideo() {
    if (video_.showing && video_.ended) finishVideo(Result::Finished);
}

void SimulatedAdNetwork::finishVideo(Result result) {
    // Taken out before the reset would destroy it, and called last, so that the callback may
    // itself show another ad.
    auto callback = std::move(video_.onResult);
    video_ = Video{};
    if (overlay_) overlay_->SetActive(false);
    releaseKeys();
    resumeGame();
    results_.push_back(RewardedVideoSdk::Name(result));
    if (callback) callback(result);
}

void SimulatedAdNetwork::refreshVideoView() {
    // One of the two buttons is active at a time: Skip while the video runs, Close once it has
    // ended.
    if (skip_) skip_->SetActive(!video_.ended);
    if (close_) close_->SetActive(video_.ended);
    if (countdown_) {
        // Rounded up, so 4.2 seconds left reads 5 and the last second reads 1 until it is over.
        const int seconds = static_cast<int>(std::ceil(video_.remaining));
        countdown_->text = video_.ended ? "" : std::to_string(seconds);
    }
    // With 12 of 30 seconds left the bar stands at 1 - 12/30 = 0.6. A length of 0 gives a full bar
    // instead of a division by zero.
    if (videoProgress_)
        videoProgress_->fillAmount =
            videoLength_ > 0 ? static_cast<float>(1.0 - video_.remaining / videoLength_) : 1.0f;
}

// --- the frame --------------------------------------------------------------------------------

void SimulatedAdNetwork::pauseGame() {
    // A second call must not save the paused state as the game's own, or resumeGame would restore
    // a time scale of 0.
    if (paused_) return;
    auto& clock = Engine::Current().clock();
    savedTimeScale_ = clock.timeScale();
    savedAudioPause_ = AudioListener::pause();
    paused_ = true;
    clock.setTimeScale(0);
    AudioListener::setPause(true);
}

void SimulatedAdNetwork::resumeGame() {
    if (!paused_) return;
    paused_ = false;
    // Restores the saved values instead of 1 and unpaused, so a game that had stopped its own time
    // or audio before the ad stays that way.
    Engine::Current().clock().setTimeScale(savedTimeScale_);
    AudioListener::setPause(savedAudioPause_);
}

void SimulatedAdNetwork::holdKeys() {
    // A full-screen ad is the phone's own window: the back key closes (or skips) it and never
    // reaches the screen or a popup behind it, however they were stacked.
    if (keyOverlay_ == 0) keyOverlay_ = Engine::Current().input().OpenOverlay();
}

void SimulatedAdNetwork::releaseKeys() {
    // 0 means no overlay is held, so OnDestroy can call this whether or not an ad is showing.
    if (keyOverlay_ == 0) return;
    // The engine may already be gone at shutdown; then only the handle is cleared.
    if (Engine::HasCurrent()) Engine::Current().input().CloseOverlay(keyOverlay_);
    keyOverlay_ = 0;
}

void SimulatedAdNetwork::answerBackKey() {
    if (keyOverlay_ == 0 || !Engine::Current().input().backKeyReleasedFor(keyOverlay_)) return;
    // For a video the key does what the visible button does: it closes one that has ended and
    // skips one that still runs, which reports Skipped.
    if (shownInterstitial_)
        OnCloseInterstitial();
    else if (video_.showing && video_.ended)
        OnCloseVideo();
    else if (video_.showing)
        OnSkip();
}

// Without this, an overlay opened for an ad still on screen would stay open in the input after the
// network is gone.
void SimulatedAdNetwork::OnDestroy() { releaseKeys(); }

void SimulatedAdNetwork::Update() {
    // Handled before the countdown moves, so a key released in the frame in which the video runs
    // out still counts as a skip.
    answerBackKey();
    resolveLoads(now());
    if (!pendingFailures_.empty()) {
        // Moved to a local list first: a callback may call ShowRewarded, and a failure added that
        // way waits for the next frame instead of changing the list being walked.
        auto failures = std::move(pendingFailures_);
        pendingFailures_.clear();
        for (auto& callback : failures) {
            results_.push_back(RewardedVideoSdk::Name(Result::Failed));
            if (callback) callback(Result::Failed);
        }
    }
    // A video started by one of the callbacks above already loses this frame's time.
    if (video_.showing && !video_.ended) {
        video_.remaining -= Engine::Current().clock().unscaledDeltaTime();
        if (video_.remaining <= 0) {
            // With 0.01 seconds left and a frame of 0.016, the difference is -0.006; cutting it to
            // 0 keeps the progress bar from passing 1.
            video_.remaining = 0;
            // The end alone gives no Finished result; that comes from OnCloseVideo, through the
            // button or the back key.
            video_.ended = true;
            // A viewer who leaves at the end skips the reward; otherwise Close collects it.
            if (ServiceSettings::Current().rewardedOutcome == RewardedOutcome::Skipped) {
                finishVideo(Result::Skipped);
                // The video state has been reset by now, and the callback may have started another
                // video, whose view ShowRewarded has already refreshed.
                return;
            }
        }
        refreshVideoView();
    }
}

void SimulatedAdNetwork::Describe(nlohmann::json& out) const {
    out["slots"] = nlohmann::json::array();
    for (const auto& slot : slots_) {
        out["slots"].push_back({{"kind", slot->kind == AdSlot::Kind::Banner ? "banner" : "interstitial"},
                                {"unitId", slot->unitId},
                                {"status", AdSlot::Name(slot->status)},
                                {"loads", slot->loads},
                                {"genre", slot->genre}});
    }
    // Reads the view and not the slot, so a banner that filled while hidden reports false.
    out["bannerShown"] = banner_ && banner_->activeSelf();
    out["bannerText"] = bannerTitle_ ? bannerTitle_->text : "";
    out["interstitialShowing"] = static_cast<bool>(shownInterstitial_);
    out["interstitialsShown"] = interstitialsShown_;
    // The rewarded slot is not in the list above. While a video plays, its status and load count
    // already belong to the next one.
    out["rewarded"] = {{"initialized", rewardedInitialized_},
                       {"gameId", gameId_},
                       {"testMode", testMode_},
                       {"status", AdSlot::Name(rewarded_.status)},
                       {"loads", rewarded_.loads},
                       {"readyChecks", readyChecks_},
                       {"showing", video_.showing},
                       {"ended", video_.ended},
                       {"remaining", video_.remaining},
                       {"videosShown", videosShown_},
                       {"results", results_}};
    out["gamePaused"] = paused_;
}

}  // namespace engine
