/*
 * Holds one interstitial's slot and hands it to the network, which moves the slot's status on; the
 * two queries only read that status.
 */
#include "platform/ads/InterstitialAd.h"

#include "platform/ads/SimulatedAdNetwork.h"

namespace engine {

InterstitialAd::InterstitialAd(std::string unitId) : slot_(std::make_shared<AdSlot>()) {
    slot_->kind = AdSlot::Kind::Interstitial;
    slot_->unitId = std::move(unitId);
}

InterstitialAd::~InterstitialAd() {
    // Find rather than Instance, so that destroying an ad never creates a network.
    if (auto* network = SimulatedAdNetwork::Find()) network->Forget(*slot_);
}

void InterstitialAd::LoadAd(const AdRequest& request) { SimulatedAdNetwork::Instance().Load(slot_, request); }
bool InterstitialAd::IsLoaded() const { return slot_->status == AdSlot::Status::Loaded; }
bool InterstitialAd::IsLoading() const { return slot_->status == AdSlot::Status::Loading; }
void InterstitialAd::Show() { SimulatedAdNetwork::Instance().ShowInterstitial(slot_); }

}  // namespace engine
