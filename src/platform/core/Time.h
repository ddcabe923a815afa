#pragma once
// Frame time. Static accessors read the current engine's clock.

#include <chrono>
#include <cstdint>

namespace engine {

class Clock {
public:
    void BeginFrame(double unscaledDelta);

    double deltaTime() const { return deltaTime_; }
    double unscaledDeltaTime() const { return unscaledDelta_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    double timeScale() const { return timeScale_; }
    void setTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
    int64_t frameCount() const { return frameCount_; }

private:
    double deltaTime_ = 0, unscaledDelta_ = 0, time_ = 0, unscaledTime_ = 0;
    double timeScale_ = 1;
    int64_t frameCount_ = 0;
};

struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static float unscaledTime();
    // Seconds since start-up; in headless mode simulated time, so runs are reproducible.
    static float realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float scale);
    static int frameCount();
};

// Local wall-clock time. Headless runs use a fixed start date plus simulated time.
struct WallClock {
    using time_point = std::chrono::system_clock::time_point;
    static time_point Now();
};

}  // namespace engine
