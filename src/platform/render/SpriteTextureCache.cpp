/*
 * Chooses and keeps SDL textures for sprites, grouped by sprite id. Get turns the drawn size into
 * a side length and returns the entry with that side; on a miss it drops the sprite's least
 * recently used entry if its list is full, then rasterises a new one. Failures are stored as
 * entries too, so a broken sprite is not decoded every frame. The textures belong to the renderer
 * passed in, so the cache must be destroyed or cleared before that renderer is.
 */
#include "platform/render/SpriteTextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/render/RenderLog.h"

namespace engine {

SpriteTextureCache::SpriteTextureCache(SDL_Renderer* renderer, int maxTextureSide)
    : renderer_(renderer), maxSide_(std::max(32, maxTextureSide)) {}

SpriteTextureCache::~SpriteTextureCache() { Clear(); }

// Does not call beforeRelease_, so drawing that still refers to these textures must be finished
// first. Dropping the records also resets exactMade, giving each sprite its exact sizes again.
void SpriteTextureCache::Clear() {
    for (auto& sprite : sprites_) {
        for (Entry& e : sprite.second.entries) {
            if (e.texture) {
                SDL_DestroyTexture(e.texture);
                ++changes_;
            }
        }
    }
    sprites_.clear();
}

int SpriteTextureCache::Bucket(float pixels, int maxSide) {
    // The 0.01 absorbs float noise: 64.005 needs 64 pixels, not 65.
    const int needed = std::max(1, static_cast<int>(std::ceil(pixels - 0.01f)));
    // Fine steps for small sprites, coarser ones for large: at most ~25% (usually far less) extra.
    int step = 32;
    if (needed > 1024) step = 256;
    else if (needed > 512) step = 128;
    else if (needed > 256) step = 64;
    // Rounds up to a multiple of step: 300 uses step 64, and 363 / 64 * 64 gives 320. The cap
    // below may cut this to a side that is not a multiple.
    const int side = (needed + step - 1) / step * step;
    return std::min(side, maxSide);
}

SpriteTextureCache::Entry* SpriteTextureCache::find(Sizes& sizes, int side) {
    for (Entry& e : sizes.entries) {
        if (e.side == side) return &e;
    }
    return nullptr;
}

SDL_Texture* SpriteTextureCache::Get(const Sprite& sprite, float pixelWidth, float pixelHeight) {
    Sizes& sizes = sprites_[sprite.id()];
    ++clock_;
    int side = 0;  // a PNG's single texture
    bool exactSize = false;
    if (sprite.format() == Sprite::Format::Svg) {
        // Cover the drawn size in both directions; the longer side decides.
        const float scale = std::max(std::fabs(pixelWidth) / float(std::max(1, sprite.nativeWidth())),
                                     std::fabs(pixelHeight) / float(std::max(1, sprite.nativeHeight())));
        // A 200x100 sprite drawn at 100x80 has scales 0.5 and 0.8; the larger gives 160, so the
        // 160x80 texture covers both directions.
        const float longer = scale * float(std::max(sprite.nativeWidth(), sprite.nativeHeight()));
        const int exact = std::clamp(static_cast<int>(std::ceil(longer - 0.01f)), 1, maxSide_);
        // An exact size still held is reused even after the quota is spent. exactMade never falls
        // on eviction, so after two exact sizes any other new size is bucketed until Clear.
        if (find(sizes, exact) || sizes.exactMade < kExactSizesPerSprite) {
            side = exact;
            exactSize = true;
        } else {
            side = Bucket(longer, maxSide_);
        }
    }
    if (Entry* e = find(sizes, side)) {
        e->lastUse = clock_;
        // A remembered failure returns nullptr without counting as a hit; it is retried only once
        // its entry has been evicted or cleared.
        if (!e->failed) ++hits_;
        return e->texture;
    }
    if (exactSize) ++sizes.exactMade;
    if (sizes.entries.size() >= static_cast<std::size_t>(kSizesPerSprite)) {
        auto oldest = std::min_element(sizes.entries.begin(), sizes.entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        if (oldest->texture) {
            // `oldest` points into this sprite's entries, so the callback must not call Get or
            // Clear on this cache.
            if (beforeRelease_) beforeRelease_();
            SDL_DestroyTexture(oldest->texture);
            ++changes_;
        }
        sizes.entries.erase(oldest);
    }
    Entry entry;
    entry.side = side;
    entry.lastUse = clock_;
    entry.texture = rasterise(sprite, side);
    entry.failed = entry.texture == nullptr;
    ++changes_;
    sizes.entries.push_back(entry);
    return entry.texture;
}

SDL_Texture* SpriteTextureCache::rasterise(const Sprite& sprite, int side) {
    const std::vector<unsigned char>& bytes = sprite.bytes();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* surface = nullptr;
    if (sprite.format() == Sprite::Format::Svg) {
        const bool wide = sprite.nativeWidth() >= sprite.nativeHeight();
        // A zero lets SDL_image derive that side from the aspect ratio, so only the longer side is
        // fixed.
        surface = IMG_LoadSizedSVG_RW(rw, wide ? side : 0, wide ? 0 : side);
    } else {
        surface = IMG_LoadPNG_RW(rw);
    }
    SDL_RWclose(rw);
    ++rasterisations_;
    if (!surface) {
        renderlog::Error("sprite \"" + sprite.name() + "\" can't be rasterised: " + IMG_GetError());
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        renderlog::Error("sprite \"" + sprite.name() + "\" texture: " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Bucketed and PNG textures are usually drawn at a size other than their own, so they need
    // smooth scaling.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

}  // namespace engine
