#pragma once
// An ad request of the simulated network: the devices that must only ever get test ads.

#include <string>
#include <utility>
#include <vector>

namespace engine {

struct AdRequest {
    std::vector<std::string> testDevices;
};

// Builds a request one test device at a time, as an ad SDK's builder does.
class AdRequestBuilder {
public:
    AdRequestBuilder& AddTestDevice(std::string id) {
        request_.testDevices.push_back(std::move(id));
        return *this;
    }
    AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

}  // namespace engine
