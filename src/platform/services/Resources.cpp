/*
 * Finds a text asset by name through Paths and reads the whole file into a string.
 */
#include "platform/services/Resources.h"

#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/Paths.h"

namespace engine {

std::optional<std::string> Resources::FindText(const std::string& name) {
    // Within one root, .json wins over .xml and .xml over .txt.
    return Paths::FindAsset(name, {".json", ".xml", ".txt"});
}

std::optional<std::string> Resources::LoadText(const std::string& name) {
    auto path = FindText(name);
    if (!path) {
        Log::Error("Resource '" + name + "' not found");
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        Log::Error("Resource '" + name + "' cannot be read: " + *path);
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file inserts nothing and sets the stream's fail bit, but str() still returns an
    // empty string.
    text << in.rdbuf();
    return text.str();
}

}  // namespace engine
