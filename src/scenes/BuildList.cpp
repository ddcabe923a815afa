/*
 * Fills a list whose positions must match the scene index constants; only the play scene brings a
 * preload job.
 */
#include "scenes/BuildList.h"

#include "scenes/ConsentScene.h"
#include "scenes/PlayScene.h"
#include "scenes/StartScene.h"

std::vector<engine::SceneDefinition> BuildList() {
    std::vector<engine::SceneDefinition> list;
    list.push_back({"Consent", BuildConsentScene, {}});
    list.push_back({"Start", BuildStartScene, {}});
    list.push_back({"Play", BuildPlayScene, PreloadPlayScene});
    return list;
}
