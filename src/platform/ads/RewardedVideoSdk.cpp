/*
 * Static front of the network's rewarded video: initialising and showing create the network on
 * demand, while the readiness queries answer false when there is none.
 */
#include "platform/ads/RewardedVideoSdk.h"

#include "platform/ads/SimulatedAdNetwork.h"

namespace engine {

void RewardedVideoSdk::Initialize(const std::string& gameId, bool testMode) {
    SimulatedAdNetwork::Instance().InitializeRewarded(gameId, testMode);
}

bool RewardedVideoSdk::IsInitialized() {
    auto* network = SimulatedAdNetwork::Find();
    return network && network->rewardedInitialized();
}

// Every desktop can play the simulated video.
bool RewardedVideoSdk::IsSupported() { return true; }

bool RewardedVideoSdk::IsReady(const std::string& placementId) {
    auto* network = SimulatedAdNetwork::Find();
    // More than a read: the network counts the check and resolves loads that are due, which may
    // fire other ads' events.
    return network && network->IsRewardedReady(placementId);
}

void RewardedVideoSdk::Show(const std::string& placementId, std::function<void(ShowResult)> onResult) {
    SimulatedAdNetwork::Instance().ShowRewarded(placementId, std::move(onResult));
}

const char* RewardedVideoSdk::Name(ShowResult result) {
    switch (result) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

}  // namespace engine
