#pragma once
// The rewarded-video side of the simulated network, as a rewarded-video SDK offers it:
// initialise with a game identifier, ask whether it is initialised, supported and whether a
// placement is ready, and show a placement; the result callback later receives exactly one
// result per show.

#include <functional>
#include <string>

namespace engine {

class RewardedVideoSdk {
public:
    enum class ShowResult { Failed, Skipped, Finished };

    static void Initialize(const std::string& gameId, bool testMode);
    static bool IsInitialized();
    static bool IsSupported();
    static bool IsReady(const std::string& placementId);
    static void Show(const std::string& placementId, std::function<void(ShowResult)> onResult);

    static const char* Name(ShowResult result);
};

}  // namespace engine
