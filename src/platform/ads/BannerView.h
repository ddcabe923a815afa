#pragma once
// The banner of the simulated network: a strip at the bottom of the screen showing a house ad
// once a load fills. Loaded and failed-to-load events as a banner SDK has them.

#include <memory>
#include <string>

#include "platform/ads/AdRequest.h"
#include "platform/ads/AdSlot.h"

namespace engine {

class BannerView {
public:
    enum class Size { SmartBanner };
    enum class Position { Bottom };

    BannerView(std::string unitId, Size size, Position position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Hide();
    bool hidden() const { return slot_->hidden; }

    Event<>& OnAdLoaded() { return slot_->loaded; }
    Event<>& OnAdFailedToLoad() { return slot_->failedToLoad; }
    const AdSlot& slot() const { return *slot_; }

private:
    std::shared_ptr<AdSlot> slot_;
};

}  // namespace engine
