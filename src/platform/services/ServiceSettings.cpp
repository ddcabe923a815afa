/*
 * Holds the one settings object of the process and turns its two enums into words and back. The
 * parsers compare against Name, so each word is written in one place.
 */
#include "platform/services/ServiceSettings.h"

namespace engine {

ServiceSettings& ServiceSettings::Current() {
    static ServiceSettings settings;
    return settings;
}

std::string_view ServiceSettings::Name(RewardedOutcome outcome) {
    switch (outcome) {
    case RewardedOutcome::Completed: return "completed";
    case RewardedOutcome::Skipped: return "skipped";
    case RewardedOutcome::Failed: return "failed";
    }
    // Reached only by a value outside the enum.
    return "";
}

std::string_view ServiceSettings::Name(PermissionAnswer answer) {
    switch (answer) {
    case PermissionAnswer::Grant: return "grant";
    case PermissionAnswer::Deny: return "deny";
    case PermissionAnswer::Ask: return "ask";
    }
    return "";
}

std::optional<RewardedOutcome> ServiceSettings::ParseRewardedOutcome(std::string_view name) {
    // A new outcome must join this list as well as Name, or its word will not parse. The match is
    // exact: "Completed" is refused.
    for (auto o : {RewardedOutcome::Completed, RewardedOutcome::Skipped, RewardedOutcome::Failed})
        if (Name(o) == name) return o;
    return std::nullopt;
}

std::optional<PermissionAnswer> ServiceSettings::ParsePermissionAnswer(std::string_view name) {
    // This list has to follow the enum in the same way.
    for (auto a : {PermissionAnswer::Grant, PermissionAnswer::Deny, PermissionAnswer::Ask})
        if (Name(a) == name) return a;
    return std::nullopt;
}

}  // namespace engine
