/*
 * Implements the scene tree: ownership of children and components, active state, reparenting, path
 * lookup and destruction. Creation, SetActive and SetParent change the tree first and then call
 * propagateActive, which recomputes the cached active flag from the top down and refreshes
 * components where it changed. Scene loading splits that work into two passes, flags and then
 * hooks. Destruction runs hooks over the subtree, unlinks the node and hands its memory to the
 * engine, which frees it after a frame's walks.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string name, Scene* scene, GameObject* parent)
    : name_(std::move(name)), scene_(scene), parent_(parent) {}

GameObject::~GameObject() {
    // Children first, then components: the unique_ptrs would do it in member order otherwise.
    children_.clear();
    components_.clear();
}

// Needs a running engine, because Current() throws without one, and an active scene to own the new
// root.
GameObject& GameObject::Create(std::string name) {
    Scene* scene = Engine::Current().scenes().activeScene();
    return scene->CreateObject(std::move(name));
}

GameObject& GameObject::CreateChild(std::string name) {
    // The constructor is private, so std::make_unique could not call it.
    auto child = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene_, this));
    GameObject& ref = *child;
    children_.push_back(std::move(child));
    ref.propagateActive();
    return ref;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    propagateActive();
}

// A root has no parent to ask, so it counts as active only while its scene is loaded.
bool GameObject::parentActive() const {
    if (parent_) return parent_->activeInHierarchy_;
    return scene_ && scene_->isLoaded();
}

void GameObject::propagateActive() {
    if (!alive()) return;
    const bool now = activeSelf_ && parentActive() && !dying_;
    if (now != activeInHierarchy_) {
        // Stored before the hooks run, so a hook that reads the flag or calls SetActive again
        // works from the new state.
        activeInHierarchy_ = now;
        // Hooks may add or destroy components and children (siblings too) while we walk.
        for (auto& handle : HandlesOf(components_))
            if (Component* c = handle.getOrNull()) {
                c->refreshLive();
                if (!now) c->StopAllCoroutines();
            }
    }
    if (children_.empty()) return;
    for (auto& handle : HandlesOf(children_))
        if (GameObject* child = handle.getOrNull()) child->propagateActive();
}

// Sets flags without running hooks. A parent must be updated before its children, since
// parentActive() reads the parent's cached flag.
void GameObject::updateActiveFlags() {
    activeInHierarchy_ = activeSelf_ && parentActive() && !dying_;
    for (auto& child : children_) child->updateActiveFlags();
}

void GameObject::wakeComponentsRecursive() {
    for (auto& handle : HandlesOf(components_))
        if (Component* c = handle.getOrNull()) c->refreshLive();
    for (auto& handle : HandlesOf(children_))
        if (GameObject* child = handle.getOrNull()) child->wakeComponentsRecursive();
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<GameObject> GameObject::detach() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it == list.end()) return nullptr;
    // Ownership moves out before the erase; otherwise erasing the slot would delete this object.
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    return self;
}

void GameObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : children_) child->setSceneRecursive(scene);
}

void GameObject::SetParent(GameObject* newParent) {
    if (newParent == parent_) return;
    // Walks up from the new parent. With A/B/C, A.SetParent(C) visits C, B, then A and is refused;
    // otherwise A's subtree would own itself, cut off from the scene.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) {
            Log::Error("SetParent: '" + name_ + "' cannot become a child of its own descendant");
            return;
        }
    std::unique_ptr<GameObject> self = detach();
    if (!self) return;
    if (newParent) {
        parent_ = newParent;
        setSceneRecursive(newParent->scene_);
        newParent->children_.push_back(std::move(self));
    } else {
        parent_ = nullptr;
        scene_->roots_.push_back(std::move(self));
    }
    // Runs last, when parent and scene are both set; moving between two active parents changes no
    // flag and so refreshes no component.
    propagateActive();
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& child : node->children_)
            if (child->alive() && child->name_ == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        node = next;
        // For "a/b" the first round matches "a" and leaves "b"; the second finds no slash, matches
        // "b" and empties the path. An empty path returns this object.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(node);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->gameObject_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    // Comes after linking and storing, so hooks that run here can already reach the object and
    // find the component on it.
    raw->refreshLive();
}

void GameObject::destroyHooks() {
    // First every enabled component of the subtree is disabled, parents first ...
    dying_ = true;
    propagateActive();
    // ... then every component is destroyed, parents first.
    destroyComponentsRecursive();
}

void GameObject::destroyComponentsRecursive() {
    // OnDestroy may destroy siblings or add objects: walk handles.
    for (auto& handle : HandlesOf(components_))
        if (Component* c = handle.getOrNull()) c->destroyNow();
    for (auto& handle : HandlesOf(children_))
        if (GameObject* child = handle.getOrNull()) child->destroyComponentsRecursive();
    // Marked only after its components and children are done, so the object is still alive while
    // their destroy hooks run.
    markDestroyed();
}

std::unique_ptr<Component> GameObject::detachComponent(Component& component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](auto& p) { return p.get() == &component; });
    if (it == components_.end()) return nullptr;
    std::unique_ptr<Component> out = std::move(*it);
    components_.erase(it);
    return out;
}

void Destroy(GameObject& object) {
    if (!object.alive()) return;
    Engine& engine = Engine::Current();
    if (engine.inFrame())
        engine.ScheduleDestroy(object);
    else
        DestroyImmediate(object);
}

void Destroy(Component& component) {
    if (!component.alive()) return;
    Engine& engine = Engine::Current();
    if (engine.inFrame())
        engine.ScheduleDestroy(component);
    else
        DestroyImmediate(component);
}

void DestroyImmediate(GameObject& object) {
    if (!object.alive()) return;
    object.destroyHooks();
    // A hook may have destroyed this object already; detach() then returns null and nothing is
    // buried twice.
    if (auto owned = object.detach()) Engine::Current().Bury(std::move(owned));
}

void DestroyImmediate(Component& component) {
    if (!component.alive()) return;
    component.destroyNow();
    if (auto owned = component.gameObject().detachComponent(component))
        Engine::Current().Bury(std::move(owned));
}

}  // namespace engine
