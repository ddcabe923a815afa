/*
 * Finds or creates the shared text source and caches it in `instance`. An empty reference, as
 * after its object is gone, starts the search again.
 */
#include "localization/DLocalizationManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace DTools {

engine::Ref<DLocalizationManager> DLocalizationManager::instance;

DLocalizationManager* DLocalizationManager::Instance() {
    if (!instance) instance = engine::FindObjectOfType<DLocalizationManager>();
    if (!instance) {
        engine::Scene* scene = engine::Engine::Current().scenes().activeScene();
        if (!scene) {
            engine::Log::Error("DLocalizationManager: no scene to create Auto_DLocalizationManager in");
            return nullptr;
        }
        auto& manager = scene->CreateObject("Auto_DLocalizationManager").AddComponent<DLocalizationManager>();
        instance = &manager;
        // Both fields must be set before Init, which reads the resource and picks the language at
        // once; set later, they would wait for a rebuild.
        manager.resource = "Localization";
        manager.runtimeLanguageDefinition = true;
        manager.Init(false);
    }
    return instance.getOrNull();
}

}  // namespace DTools
