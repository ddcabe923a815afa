/*
 * Tracks kept objects in a static list and uses it to spot a copy by name; an object that passes
 * is handed to the scene manager and added to the list together.
 */
#include "ui/GameObjectExtensions.h"

#include <algorithm>

#include "platform/core/Engine.h"

std::vector<engine::Ref<engine::GameObject>> GameObjectExtensions::ddolObjects;

void GameObjectExtensions::DontDestroyOnLoad(engine::GameObject& go, bool preventCopiesWithSameName) {
    const auto isGo = [&](const engine::Ref<engine::GameObject>& entry) { return entry == &go; };
    // A second call for a kept object is not a copy of itself.
    if (std::any_of(ddolObjects.begin(), ddolObjects.end(), isGo)) return;
    if (preventCopiesWithSameName) {
        for (const auto& entry : ddolObjects) {
            if (entry && entry->name() == go.name()) {
                // The object is gone after this call, so a caller that allows for copies must not
                // use its reference afterwards.
                engine::DestroyImmediate(go);
                return;
            }
        }
    }
    engine::Engine::Current().scenes().DontDestroyOnLoad(go);
    ddolObjects.push_back(&go);
}

void GameObjectExtensions::Destroy(engine::GameObject& go) {
    std::erase_if(ddolObjects, [&](const engine::Ref<engine::GameObject>& entry) { return entry == &go; });
    engine::Destroy(go);
}
