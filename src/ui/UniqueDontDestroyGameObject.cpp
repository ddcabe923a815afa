/*
 * Runs once, at Awake, and leaves the work to GameObjectExtensions.
 */
#include "ui/UniqueDontDestroyGameObject.h"

#include "ui/GameObjectExtensions.h"

void UniqueDontDestroyGameObject::Awake() { GameObjectExtensions::DontDestroyOnLoad(gameObject(), true); }
