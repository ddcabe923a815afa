#pragma once
// The in-process ad network that stands in for the phone's ad SDKs. It fills requests after
// the configured latency with the configured fill rate (ServiceSettings), and shows house ads
// for the game's own genres (AdNetworkContent): a banner strip at the bottom (`AdBanner`), a full-screen
// interstitial with `Close` (`AdInterstitial`), and the rewarded video as a full-screen
// countdown (`AdOverlay`) with `Skip` and, once it has run, `Close`.
//
// It lives on a kept root object "AdNetwork" made on first use, above every scene canvas and
// below the toasts. While an interstitial or a video is on screen the game is paused (time scale
// 0, audio paused) and the ad holds the keys (the back key closes or skips it); closing it puts
// everything back as it found it, before any callback runs.
// Loads run in real time. Main thread only; callbacks come from its Update, never from inside
// the call that asked.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/ads/AdRequest.h"
#include "platform/ads/AdSlot.h"
#include "platform/ads/RewardedVideoSdk.h"
#include "platform/core/Component.h"
#include "platform/core/Input.h"
#include "platform/core/Ref.h"
#include "platform/render/RenderTypes.h"

namespace engine {

class Button;
class Image;
class Text;

// What the game puts into its house ads: a name and a picture (a sprite name).
struct HouseAd {
    std::string title;
    std::string sprite;
};

// The game's part in the stand-in network: the house ads it may show (the game's own genres)
// and how the network's few words get the person's language. Without it the ads show the
// program's own name and icon, and the words stay blank.
struct AdNetworkContent {
    std::function<std::vector<HouseAd>()> houseAds;
    std::function<void(Text& label, const std::string& key)> localize;
};

class SimulatedAdNetwork : public Component {
    ENGINE_COMPONENT(SimulatedAdNetwork)

public:
    static constexpr int kSortingOrder = 31000;  // above scene canvases, below toasts
    static constexpr double kMinRetrySeconds = 0.2;  // an unfilled video tries again after this

    // Hands the network the game's content; a network already made takes it on at once.
    static void SetContent(AdNetworkContent content);

    // The network of the current engine, made when missing.
    static SimulatedAdNetwork& Instance();
    // The same, or nullptr when none was made yet.
    static SimulatedAdNetwork* Find();

    // Banners and interstitials.
    void Load(const std::shared_ptr<AdSlot>& slot, const AdRequest& request);
    void Forget(const AdSlot& slot);
    void ShowInterstitial(const std::shared_ptr<AdSlot>& slot);
    void HideBanner(const AdSlot& slot);

    // Rewarded videos.
    void InitializeRewarded(const std::string& gameId, bool testMode);
    bool rewardedInitialized() const { return rewardedInitialized_; }
    bool IsRewardedReady(const std::string& placementId);
    void ShowRewarded(const std::string& placementId, std::function<void(RewardedVideoSdk::ShowResult)> onResult);
    bool videoShowing() const { return video_.showing; }
    int readyChecks() const { return readyChecks_; }

    // Taps on the overlays (their buttons call these).
    void OnSkip();
    void OnCloseVideo();
    void OnCloseInterstitial();

    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    static SimulatedAdNetwork& create();
    void layOutPortrait(GameObject& root);
    void buildViews(GameObject& root);
    void resolveLoads(double now);
    void startRewardedLoad(double now, double delay);
    int nextGenre();
    // A house ad's picture and line for one of the game's house ads (by index).
    void dressHouseAd(int genre, Image* picture, Text* title, const std::string& prefix);
    // A label of the network's own words, its text from the game's interface texts by key.
    Text& wordLabel(GameObject& parent, const std::string& name, const std::string& key, Vector2 pos, Vector2 size,
                    float fontSize, Color color);
    void pauseGame();
    void resumeGame();
    void holdKeys();
    void releaseKeys();
    void answerBackKey();
    void finishVideo(RewardedVideoSdk::ShowResult result);
    void refreshVideoView();

    std::vector<std::shared_ptr<AdSlot>> slots_;  // loads in flight and loaded ads
    std::shared_ptr<AdSlot> shownInterstitial_;
    const AdSlot* bannerSlot_ = nullptr;  // the banner now shown
    int genreCursor_ = -1;
    int interstitialsShown_ = 0;

    // The rewarded video: one cached ad for every placement, as the simulated dashboard has it.
    bool rewardedInitialized_ = false;
    std::string gameId_;
    bool testMode_ = false;
    AdSlot rewarded_;
    int readyChecks_ = 0;
    struct Video {
        bool showing = false;
        std::string placement;
        double remaining = 0;
        bool ended = false;
        std::function<void(RewardedVideoSdk::ShowResult)> onResult;
    } video_;
    // Shows that failed outright (not ready, the failed outcome): each gets its one result from
    // the next Update.
    std::vector<std::function<void(RewardedVideoSdk::ShowResult)>> pendingFailures_;
    int videosShown_ = 0;
    std::vector<std::string> results_;  // every result reported, for the dump

    // What a shown ad found, put back when it closes.
    bool paused_ = false;
    int keyOverlay_ = 0;  // the input overlay that holds the keys while an ad is up
    double savedTimeScale_ = 1;
    bool savedAudioPause_ = false;

    Ref<GameObject> banner_, interstitial_, overlay_, skip_, close_;
    Ref<Image> bannerPicture_, interstitialPicture_, videoPicture_;
    Ref<Text> bannerTitle_, interstitialTitle_, videoTitle_, countdown_;
    Ref<Image> videoProgress_;
    double videoLength_ = 0;
    struct WordLabel {
        Ref<Text> label;
        std::string key;
        bool localized = false;
    };
    std::vector<WordLabel> words_;  // the labels of the network's own words, by text key
};

}  // namespace engine
