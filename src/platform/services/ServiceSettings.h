#pragma once
// How the simulated phone services behave: the ad network's fill rate and latency, how a
// rewarded video ends, how the permission dialog is answered, and the store link that ends the
// share text. The command line fills it in at start-up; the services read it when they act.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class RewardedOutcome { Completed, Skipped, Failed };
// Ask: show the in-app dialog and let the user answer (window mode).
enum class PermissionAnswer { Grant, Deny, Ask };

struct ServiceSettings {
    double adFillRate = 1.0;  // chance in 0..1 that an ad request is filled
    double adLatency = 0.25;  // seconds from an ad request until the ad is ready (or not)
    double adVideoSeconds = 5.0;  // length of a simulated rewarded video
    RewardedOutcome rewardedOutcome = RewardedOutcome::Completed;
    PermissionAnswer permissionAnswer = PermissionAnswer::Grant;
    std::string storeLink = "https://quorvix.example/dj";
    // The pages the consent window and the start screen open in the browser.
    std::string privacyPolicyLink = "https://quorvix.example/privacy";
    std::string moreGamesLink = "https://quorvix.example/games";

    // The settings in force (main thread).
    static ServiceSettings& Current();

    static std::string_view Name(RewardedOutcome outcome);
    static std::string_view Name(PermissionAnswer answer);
    static std::optional<RewardedOutcome> ParseRewardedOutcome(std::string_view name);
    static std::optional<PermissionAnswer> ParsePermissionAnswer(std::string_view name);
};

}  // namespace engine
