/*
 * Builds one root with two children that do not know of each other: one reads a destroyed object
 * through its reference at each update, the other counts its own updates.
 */
#include "testbed/FaultTestScene.h"

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"

using engine::Component;
using engine::GameObject;

namespace {

// Destroys its helper object at start, then keeps using it: the classic stale handle.
class StaleHandleUser : public Component {
    ENGINE_COMPONENT(StaleHandleUser)
protected:
    void Start() override {
        helper_ = &gameObject().CreateChild("Helper");
        // helper_ is deliberately not cleared, so Update goes through a reference whose object is
        // gone.
        engine::Destroy(*helper_);
    }
    void Update() override { (void)helper_->name(); }

private:
    engine::Ref<GameObject> helper_;
};

class FrameCounter : public Component {
    ENGINE_COMPONENT(FrameCounter)
public:
    // The count goes into the dump, where a growing number shows that updates went on.
    void Describe(nlohmann::json& out) const override { out["updates"] = updates_; }

protected:
    void Update() override { ++updates_; }

private:
    int updates_ = 0;
};

}  // namespace

void BuildFaultTestScene(engine::Scene& scene) {
    GameObject& root = scene.CreateObject("Faulty");
    root.CreateChild("Broken").AddComponent<StaleHandleUser>();
    root.CreateChild("Counter").AddComponent<FrameCounter>();
}
