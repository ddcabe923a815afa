/*
 * Settings wait in one ordered list that queue fills and PushPrefs empties. The periodic routine
 * and the disable, focus and pause hooks all go through pushAndReport, which logs a failed write
 * instead of passing it on.
 */
#include "catalogue/PlayerPrefsAgent.h"

#include <exception>

#include "platform/core/Log.h"

void PlayerPrefsAgent::queue(const std::string& key, PrefValue value) {
    for (auto& entry : _prefsToSave)
        if (entry.first == key) {
            entry.second = std::move(value);  // replaces the value, keeps the place
            return;
        }
    _prefsToSave.emplace_back(key, std::move(value));
}

void PlayerPrefsAgent::PushPrefs() {
    if (_prefsToSave.empty()) return;
    for (const auto& [key, value] : _prefsToSave) PlayerPrefsUtility::Set(key, value);
    // Reached only when every write went through: if the third of five throws, all five stay
    // queued and the first two are written again next time.
    _prefsToSave.clear();
}

void PlayerPrefsAgent::pushAndReport() {
    // An exception let through here would end the loop in savePrefsRoutine.
    try {
        PushPrefs();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Saving settings failed: ") + e.what());
    }
}

engine::Coroutine PlayerPrefsAgent::savePrefsRoutine(engine::WaitRule rule) {
    for (;;) {
        co_await engine::WaitRule(rule);
        pushAndReport();
    }
}

void PlayerPrefsAgent::StartSavePrefsRoutine(engine::WaitRule iterationsRule) {
    StartCoroutine(savePrefsRoutine(std::move(iterationsRule)));
}

void PlayerPrefsAgent::OnDisable() { pushAndReport(); }

void PlayerPrefsAgent::OnApplicationFocus(bool focused) {
    if (!focused) pushAndReport();
}

void PlayerPrefsAgent::OnApplicationPause(bool paused) {
    if (paused) pushAndReport();
}
