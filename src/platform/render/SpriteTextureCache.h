#pragma once
// Textures rasterised from sprites, per renderer. An SVG is rasterised at exactly the size it is
// drawn at for its first few sizes (sharp, and copied without scaling); a sprite whose size
// keeps changing (a tween, a window being resized) then gets bucketed sizes, its longer side
// rounded up to a step, so it is rasterised a few times, not every frame. A sprite keeps its
// few most recently used sizes. A PNG has one texture at its own size, scaled when drawn.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/render/SpriteLibrary.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class SpriteTextureCache {
public:
    explicit SpriteTextureCache(SDL_Renderer* renderer, int maxTextureSide = 4096);
    ~SpriteTextureCache();
    SpriteTextureCache(const SpriteTextureCache&) = delete;
    SpriteTextureCache& operator=(const SpriteTextureCache&) = delete;

    // A texture good for drawing `sprite` at about this pixel size; nullptr if it can't be made.
    SDL_Texture* Get(const Sprite& sprite, float pixelWidth, float pixelHeight);
    void Clear();
    // Called before a texture is dropped to make room (its owner may still have it in a list
    // of drawing to carry out).
    void SetBeforeRelease(std::function<void()> fn) { beforeRelease_ = std::move(fn); }
    // Counts every texture made or dropped, for the life of the cache.
    std::uint64_t changes() const { return changes_; }

    // The rasterised length of a sprite's longer side for a drawn length.
    static int Bucket(float pixels, int maxSide);

    std::uint64_t rasterisations() const { return rasterisations_; }
    std::uint64_t hits() const { return hits_; }
    void ResetStats() { rasterisations_ = hits_ = 0; }

    static constexpr int kSizesPerSprite = 4;
    static constexpr int kExactSizesPerSprite = 2;

private:
    struct Entry {
        int side = 0;  // bucketed longer side; 0 for a PNG's single texture
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUse = 0;
        bool failed = false;
    };
    struct Sizes {
        std::vector<Entry> entries;
        int exactMade = 0;
    };
    SDL_Texture* rasterise(const Sprite& sprite, int side);
    static Entry* find(Sizes& sizes, int side);

    SDL_Renderer* renderer_;
    int maxSide_;
    std::unordered_map<std::uint64_t, Sizes> sprites_;  // by sprite id
    std::uint64_t clock_ = 0;
    std::uint64_t rasterisations_ = 0;
    std::uint64_t hits_ = 0;
    std::function<void()> beforeRelease_;
    std::uint64_t changes_ = 0;
};

}  // namespace engine
