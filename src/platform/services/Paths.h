#pragma once
// Where files live: the data folder (settings, recordings, log) and the asset roots.

#include <optional>
#include <string>
#include <vector>

namespace engine {

class Paths {
public:
    // $XDG_DATA_HOME/quorvix-dj, else ~/.local/share/quorvix-dj, unless overridden.
    // Created on first use; throws std::runtime_error with the folder in the message if that fails.
    static std::string DataFolder();
    static void SetDataFolder(const std::string& folder);

    // Asset roots, searched in order. Default: an installed program's <exe>/../share/quorvix-dj
    // when it exists; else (the build tree) the generated assets beside the executable
    // (<exe>/../assets), then the source tree's assets folder.
    static const std::vector<std::string>& AssetRoots();
    static void SetAssetRoots(std::vector<std::string> roots);
    static std::string ExecutableFolder();

    // The first existing file "<root>/<name><ext>" over the roots and the extensions.
    static std::optional<std::string> FindAsset(const std::string& name, const std::vector<std::string>& extensions);
};

}  // namespace engine
