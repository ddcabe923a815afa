/*
 * Keeps the frame clock and answers time queries from the current engine's copy of it. Totals
 * build up in double, and the static accessors narrow to float only on reading, so rounding never
 * feeds back into the sums. Headless runs take both real time and wall-clock time from the
 * simulated clock.
 */
#include "platform/core/Time.h"

#include "platform/core/Engine.h"

namespace engine {

void Clock::BeginFrame(double unscaledDelta) {
    // A negative step counts as 0, so neither total can run backwards. With a scale of 0.5, a step
    // of 0.02 adds 0.02 to unscaledTime_ but 0.01 to time_.
    unscaledDelta_ = unscaledDelta < 0 ? 0 : unscaledDelta;
    deltaTime_ = unscaledDelta_ * timeScale_;
    unscaledTime_ += unscaledDelta_;
    time_ += deltaTime_;
    ++frameCount_;
}

float Time::deltaTime() { return static_cast<float>(Engine::Current().clock().deltaTime()); }
float Time::unscaledDeltaTime() { return static_cast<float>(Engine::Current().clock().unscaledDeltaTime()); }
float Time::time() { return static_cast<float>(Engine::Current().clock().time()); }
float Time::unscaledTime() { return static_cast<float>(Engine::Current().clock().unscaledTime()); }
float Time::timeScale() { return static_cast<float>(Engine::Current().clock().timeScale()); }
void Time::setTimeScale(float scale) { Engine::Current().clock().setTimeScale(scale); }
int Time::frameCount() { return static_cast<int>(Engine::Current().clock().frameCount()); }

float Time::realtimeSinceStartup() {
    Engine& engine = Engine::Current();
    if (engine.headless()) return static_cast<float>(engine.clock().unscaledTime());
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
}

WallClock::time_point WallClock::Now() {
    // HasCurrent comes first because this may be called while no engine exists; the system clock
    // answers then.
    if (Engine::HasCurrent() && Engine::Current().headless()) {
        // 2026-01-01 12:00:00 UTC plus simulated time: reproducible.
        const auto epoch = std::chrono::system_clock::time_point(std::chrono::seconds(1767268800));
        const auto since = std::chrono::duration<double>(Engine::Current().clock().unscaledTime());
        return epoch + std::chrono::duration_cast<std::chrono::system_clock::duration>(since);
    }
    return std::chrono::system_clock::now();
}

}  // namespace engine
