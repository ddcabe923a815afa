#pragma once
// A node of a scene: a name, an active flag, children and components. A scene owns its root
// objects; an object owns its children and its components.
//
// Hooks may add, destroy or move objects and components while the engine walks them (waking,
// activation, deactivation, destruction): each walk goes over handles taken before its first
// hook runs (HandlesOf), so what is destroyed meanwhile is skipped and nothing is missed.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace engine {

class Component;
class Scene;

class GameObject : public Object {
public:
    ~GameObject() override;

    // A new root object in the active scene.
    static GameObject& Create(std::string name);
    // A new child of this object (last among its siblings).
    GameObject& CreateChild(std::string name);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    Scene* scene() const { return scene_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject& child(int index) const { return *children_.at(static_cast<size_t>(index)); }
    int siblingIndex() const;
    // Moves this object under another parent (nullptr: a root of its scene), keeping its state.
    void SetParent(GameObject* newParent);
    // A descendant by a path of names joined by '/'; the first match among siblings wins.
    GameObject* Find(std::string_view path) const;
    // Names from the root, joined by '/'.
    std::string path() const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto& child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class SceneManager;
    friend class Component;
    friend class FrameLoop;
    friend class Engine;
    friend void Destroy(GameObject&);
    friend void DestroyImmediate(GameObject&);
    friend void Destroy(Component&);
    friend void DestroyImmediate(Component&);

    GameObject(std::string name, Scene* scene, GameObject* parent);
    void attach(std::unique_ptr<Component> component);
    // Recomputes activeInHierarchy for this subtree and runs the hooks that follow from it.
    void propagateActive();
    void setSceneRecursive(Scene* scene);
    // Hooks of a destruction (OnDisable, OnDestroy) for this subtree; marks everything dead.
    void destroyHooks();
    // Unlinks from the parent or scene and hands back ownership (to be freed at a safe point).
    std::unique_ptr<GameObject> detach();
    std::unique_ptr<Component> detachComponent(Component& component);
    bool parentActive() const;
    void destroyComponentsRecursive();
    // Scene loading: first every flag of the subtree, then every component's hooks, so that a
    // component waking up can already find the rest of the scene.
    void updateActiveFlags();
    void wakeComponentsRecursive();

    std::string name_;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;  // Destroy() called, waiting for the end of the frame
    bool dying_ = false;           // being destroyed: counts as inactive
};

// Destroys at the end of the frame (or at once outside a frame).
void Destroy(GameObject& object);
void Destroy(Component& component);
// Destroys now: hooks run at once, handles test false at once; memory is freed at a safe point.
void DestroyImmediate(GameObject& object);
void DestroyImmediate(Component& component);

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine
