#pragma once
// Sprites by name: `<root>/sprites/<name>.svg` (preferred) or `.png`, or whatever a resolver
// callback answers. A sprite is loaded once (file bytes and intrinsic size); rasterising to
// textures is the renderer's job. A missing sprite logs one error line naming it and then
// stays missing (nullptr), never an exception. Get may be called from a worker (a scene
// loading in the background): sprites are immutable once loaded.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Sprite {
public:
    enum class Format { Svg, Png };

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    Format format() const { return format_; }
    // Intrinsic size in pixels: an SVG's declared width/height (or viewBox), a PNG's pixels.
    int nativeWidth() const { return nativeWidth_; }
    int nativeHeight() const { return nativeHeight_; }
    float aspect() const { return nativeHeight_ > 0 ? float(nativeWidth_) / float(nativeHeight_) : 1.0f; }

    // Unique for the life of the process; the renderer keys its textures by it.
    std::uint64_t id() const { return id_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    friend class SpriteLibrary;
    std::string name_;
    std::string path_;
    Format format_ = Format::Png;
    int nativeWidth_ = 0;
    int nativeHeight_ = 0;
    std::uint64_t id_ = 0;
    std::vector<unsigned char> bytes_;
};

class SpriteLibrary {
public:
    // Answers the file for a sprite name, or "" when there is none.
    using Resolver = std::function<std::string(const std::string& name)>;

    // Looks for `<root>/sprites/<name>.svg`, then `.png`, in each root in turn.
    explicit SpriteLibrary(std::vector<std::string> assetRoots = {});
    explicit SpriteLibrary(Resolver resolver);
    ~SpriteLibrary();
    SpriteLibrary(const SpriteLibrary&) = delete;
    SpriteLibrary& operator=(const SpriteLibrary&) = delete;

    // The sprite, loaded on first request; nullptr (after one error line) when it can't be found
    // or read. The pointer stays valid as long as the library.
    const Sprite* Get(const std::string& name);
    bool Has(const std::string& name);

    // Sprite names must be plain names: no absolute paths, no "..", no backslashes.
    static bool IsSafeName(const std::string& name);

private:
    std::unique_ptr<Sprite> load(const std::string& name);

    Resolver resolver_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites_;  // nullptr: known missing
};

}  // namespace engine
