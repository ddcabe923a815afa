#pragma once
// The usual `Instance` of the scene flow's classes: the remembered instance, or else the first
// active one found in the loaded scenes (then remembered). May give nullptr.

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

template <class T>
T* FindSceneInstance(engine::Ref<T>& remembered) {
    if (T* known = remembered.getOrNull()) return known;
    if (!engine::Engine::HasCurrent()) return nullptr;
    remembered = engine::FindObjectOfType<T>();
    return remembered.getOrNull();
}
