/*
 * Owns a scene's root objects and looks them up by name or path, leaving the levels below a root
 * to GameObject.
 */
#include "platform/core/Scene.h"

namespace engine {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { roots_.clear(); }

GameObject& Scene::CreateObject(std::string name) {
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name), this, nullptr));
    GameObject& ref = *object;
    roots_.push_back(std::move(object));
    // The object is already in roots_ here, and ref survives later growth of the vector, which
    // moves only the pointers.
    ref.propagateActive();
    return ref;
}

GameObject* Scene::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (auto& root : roots_) {
        if (!root->alive() || root->name() != first) continue;
        if (slash == std::string_view::npos) return root.get();
        return root->Find(path.substr(slash + 1));
    }
    return nullptr;
}

}  // namespace engine
