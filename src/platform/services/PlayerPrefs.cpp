#include "platform/services/PlayerPrefs.h"

#include <memory>

namespace engine {

namespace {
std::unique_ptr<SettingsStore>& store() {
    static std::unique_ptr<SettingsStore> s = std::make_unique<SettingsStore>();
    return s;
}
}  // namespace

void PlayerPrefs::Open(const std::string& path) {
    store().reset();  // close the old database before opening the new one
    store() = path.empty() ? std::make_unique<SettingsStore>() : std::make_unique<SettingsStore>(path);
}

void PlayerPrefs::Close() { Open(""); }

SettingsStore& PlayerPrefs::Store() { return *store(); }

}  // namespace engine
