#pragma once
// The global text source that most of the program reads from. Instance() returns the one found
// in the loaded scenes, or makes one: a scene object "Auto_DLocalizationManager" in the active
// scene that reads the resource "Localization" in the system language. That object belongs to
// its scene; after a scene change the next Instance() finds or makes another.

#include "localization/DTextSource.h"
#include "platform/core/Ref.h"

namespace DTools {

class DLocalizationManager : public DTextSource {
    ENGINE_COMPONENT(DLocalizationManager)

public:
    // Null only when there is no scene to make one in (an error line says so).
    static DLocalizationManager* Instance();

private:
    static engine::Ref<DLocalizationManager> instance;
};

}  // namespace DTools
