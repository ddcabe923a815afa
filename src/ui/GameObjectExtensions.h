#pragma once
// Keeping scene objects across scene loads, optionally only one per name: when a scene that
// holds such an object is loaded again, its fresh copy removes itself at once. Main thread only.

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

class GameObjectExtensions {
public:
    // Every object kept through DontDestroyOnLoad, in order of first keeping. Only Destroy
    // below removes entries, so some may refer to objects that no longer exist.
    static std::vector<engine::Ref<engine::GameObject>> ddolObjects;

    // Keeps go across scene loads (with everything below it). With preventCopiesWithSameName,
    // a live kept object of the same name (exact, case-sensitive) makes go a copy: go is
    // destroyed at once instead. Keeping an object that is already kept changes nothing.
    static void DontDestroyOnLoad(engine::GameObject& go, bool preventCopiesWithSameName = false);
    // Destroys go at the end of the frame and forgets it.
    static void Destroy(engine::GameObject& go);
};
