/*
 * Forwards a banner's loads and hiding to the simulated network, keeping its state in a slot that
 * both of them share.
 */
#include "platform/ads/BannerView.h"

#include "platform/ads/SimulatedAdNetwork.h"

namespace engine {

BannerView::BannerView(std::string unitId, Size, Position) : slot_(std::make_shared<AdSlot>()) {
    slot_->kind = AdSlot::Kind::Banner;
    slot_->unitId = std::move(unitId);
}

BannerView::~BannerView() {
    if (auto* network = SimulatedAdNetwork::Find()) {
        network->Forget(*slot_);
        network->HideBanner(*slot_);
    }
}

void BannerView::LoadAd(const AdRequest& request) {
    // Cleared first, so that a load after Hide shows the strip again once it fills.
    slot_->hidden = false;
    SimulatedAdNetwork::Instance().Load(slot_, request);
}

void BannerView::Hide() {
    slot_->hidden = true;
    if (auto* network = SimulatedAdNetwork::Find()) network->HideBanner(*slot_);
}

}  // namespace engine
