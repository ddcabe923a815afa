#pragma once
// A base for components that change settings often: values collected with SetPrefsLater are
// written in one batch by a periodic routine, when the component is disabled, when the
// application loses focus and when it is paused.

#include <string>
#include <utility>
#include <vector>

#include "catalogue/PlayerPrefsUtility.h"
#include "platform/core/Component.h"

class PlayerPrefsAgent : public engine::Component {
public:
    // Writes every pending value through the typed preferences, in the order the keys were
    // first queued, then forgets them. If a write fails the pending values are kept and the
    // error propagates.
    void PushPrefs();
    size_t pendingCount() const { return _prefsToSave.size(); }

protected:
    template <class T>
    T GetPrefs(const std::string& key, const T& defaultValue) const {
        return PlayerPrefsUtility::Get<T>(key, defaultValue);
    }
    template <class T>
    void SetPrefs(const std::string& key, const T& value) {
        PlayerPrefsUtility::Set<T>(key, value);
    }
    // Only the four kinds are accepted, so a push never meets another one.
    template <class T>
    void SetPrefsLater(const std::string& key, const T& value) {
        static_assert(PlayerPrefsUtility::kSupported<T>, "only bool, int32_t, float and std::string can be saved");
        queue(key, PrefValue(std::in_place_type<T>, value));
    }
    // Repeats for as long as the component lives: wait by the rule, then push.
    void StartSavePrefsRoutine(engine::WaitRule iterationsRule);

    void OnDisable() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;

    std::vector<std::pair<std::string, PrefValue>>& PrefsToSave() { return _prefsToSave; }

private:
    void queue(const std::string& key, PrefValue value);
    void pushAndReport();
    engine::Coroutine savePrefsRoutine(engine::WaitRule rule);

    std::vector<std::pair<std::string, PrefValue>> _prefsToSave;
};
