#include "scenes/BuildList.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "scenes/PlayScene.h"
#include "scenes/StartScene.h"

namespace {

// Stands for a screen that isn't built yet: moves on to the next build index.
class SceneStandIn : public engine::Component {
    ENGINE_COMPONENT(SceneStandIn)
public:
    explicit SceneStandIn(int next) : next_(next) {}
    void Describe(nlohmann::json& out) const override { out["next"] = next_; }

protected:
    void Start() override { engine::Engine::Current().scenes().LoadScene(next_); }

private:
    int next_;
};

engine::SceneDefinition StandIn(std::string name, int next) {
    return {std::move(name), [next](engine::Scene& scene) {
                scene.CreateObject("SceneStandIn").AddComponent<SceneStandIn>(next);
            }, {}};
}

}  // namespace

std::vector<engine::SceneDefinition> BuildList() {
    std::vector<engine::SceneDefinition> list;
    list.push_back(StandIn("Consent", kStartSceneIndex));
    list.push_back({"Start", BuildStartScene, {}});
    list.push_back({"Play", BuildPlayScene, PreloadPlayScene});
    return list;
}
