#pragma once
// A loaded scene: a build index, a name and its root objects.

#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }

    GameObject& CreateObject(std::string name);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // A root object by name, or a descendant by a '/' path from a root ("Canvas/DiscLeft").
    GameObject* Find(std::string_view path) const;

private:
    friend class GameObject;
    friend class SceneManager;

    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
