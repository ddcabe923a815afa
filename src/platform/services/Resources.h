#pragma once
// Assets loaded by name from the asset roots (see Paths).

#include <optional>
#include <string>

namespace engine {

class Resources {
public:
    // A text asset "<name>.json|.xml|.txt"; nullopt (and an error line) when absent or unreadable.
    static std::optional<std::string> LoadText(const std::string& name);
    // The path of a text asset, if there is one.
    static std::optional<std::string> FindText(const std::string& name);
};

}  // namespace engine
