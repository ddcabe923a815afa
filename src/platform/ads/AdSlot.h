#pragma once
// One ad unit's loading state, shared by the ad object the caller holds and the simulated
// network that resolves its loads.

#include <string>

#include "platform/core/Event.h"

namespace engine {

struct AdSlot {
    enum class Status { Idle, Loading, Loaded, Failed, Showing };
    enum class Kind { Interstitial, Banner };

    Kind kind = Kind::Interstitial;
    std::string unitId;
    Status status = Status::Idle;
    double readyAt = 0;  // real seconds at which a running load resolves
    int loads = 0;       // load requests so far
    int genre = -1;      // the house ad's genre (catalogue index) once filled
    bool hidden = false; // a banner hidden by its owner stays hidden when a load fills

    Event<> loaded;
    Event<> failedToLoad;
    Event<> closed;

    static const char* Name(Status status) {
        switch (status) {
        case Status::Idle: return "idle";
        case Status::Loading: return "loading";
        case Status::Loaded: return "loaded";
        case Status::Failed: return "failed";
        case Status::Showing: return "showing";
        }
        return "";
    }
};

}  // namespace engine
