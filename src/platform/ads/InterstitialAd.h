#pragma once
// A full-screen interstitial of the simulated network for one ad unit: load it with a request,
// ask whether it is loaded, show it; `OnAdClosed` fires when the person closes it.

#include <memory>
#include <string>

#include "platform/ads/AdRequest.h"
#include "platform/ads/AdSlot.h"

namespace engine {

class InterstitialAd {
public:
    explicit InterstitialAd(std::string unitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    bool IsLoading() const;
    void Show();

    Event<>& OnAdClosed() { return slot_->closed; }
    Event<>& OnAdFailedToLoad() { return slot_->failedToLoad; }
    const AdSlot& slot() const { return *slot_; }

private:
    std::shared_ptr<AdSlot> slot_;
};

}  // namespace engine
