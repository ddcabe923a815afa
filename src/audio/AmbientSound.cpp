#include "audio/AmbientSound.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "audio/AudioComponent.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

void AmbientSound::Awake() { thisAudio = GetComponent<AudioComponent>(); }

void AmbientSound::Start() {
    if (!thisAudio) {
        engine::Log::Warning("AmbientSound on '" + gameObject().path() + "': no AudioComponent on the object; it stays silent");
        return;
    }
    StartCoroutine(Repeat());
}

engine::Coroutine AmbientSound::Repeat() {
    while (true) {
        // Intervals the editor got backwards, negative or not a number still give a pause of
        // at least one frame (a wait of 0 seconds resumes in the next frame, never this one).
        float low = std::isfinite(minInterval) ? std::max(0.0f, minInterval) : 0.0f;
        float high = std::isfinite(maxInterval) ? std::max(0.0f, maxInterval) : 0.0f;
        if (high < low) std::swap(low, high);
        co_await engine::WaitForSeconds{engine::Random::Range(low, high)};
        if (!thisAudio) break;
        thisAudio->Execute();
        ++plays_;
    }
}

void AmbientSound::Describe(nlohmann::json& out) const {
    out["minInterval"] = minInterval;
    out["maxInterval"] = maxInterval;
    out["hasTrigger"] = static_cast<bool>(thisAudio);
    out["plays"] = plays_;
}
