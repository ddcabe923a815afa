/*
 * Maps a face, pixel size and string to a white texture. The list holds the runs in order of use
 * and the multimap finds them by hash through list iterators, so the two must change together. Get
 * moves a hit to the front, or renders a miss there and then trims the list to capacity. The cache
 * owns the textures, so a returned Run is good only until its entry is evicted or cleared.
 */
#include "platform/render/TextRunCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <functional>

#include "platform/render/LruEviction.h"
#include "platform/render/RenderLog.h"

namespace engine {

namespace {
std::uint64_t hashOf(int face, int pixelSize, const std::string& text) {
    std::uint64_t h = std::hash<std::string>{}(text);
    // Puts face and size in the upper half, which the text's hash leaves empty where size_t is 32
    // bits.
    h ^= (std::uint64_t(face) << 48) ^ (std::uint64_t(pixelSize) << 32);
    return h * 0x9E3779B97F4A7C15ull;
}
}  // namespace

// At least one entry must survive eviction, because Get reads the front of the list afterwards.
TextRunCache::TextRunCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t capacity)
    : renderer_(renderer), fonts_(fonts), capacity_(std::max<std::size_t>(1, capacity)) {}

TextRunCache::~TextRunCache() { Clear(); }

void TextRunCache::Clear() {
    for (Entry& e : entries_) {
        if (e.run.texture) {
            SDL_DestroyTexture(e.run.texture);
            ++changes_;
        }
    }
    entries_.clear();
    index_.clear();
}

TextRunCache::Run TextRunCache::Get(int face, int pixelSize, const std::string& text) {
    const std::uint64_t hash = hashOf(face, pixelSize, text);
    auto range = index_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        const Entry& e = *it->second;
        // Different runs can share a hash, so the full key decides.
        if (e.face == face && e.pixelSize == pixelSize && e.text == text) {
            ++hits_;
            // Splicing relinks the node without copying it, so the iterator stored in index_ stays
            // valid.
            entries_.splice(entries_.begin(), entries_, it->second);
            return entries_.front().run;
        }
    }
    ++misses_;
    // A run without a texture is stored too, so failed text is not rendered again on each call.
    entries_.push_front({hash, face, pixelSize, text, render(face, pixelSize, text)});
    index_.emplace(hash, entries_.begin());
    ++changes_;
    evictions_ += EvictLeastRecent(entries_, index_, capacity_, [this](Entry& victim) {
        if (!victim.run.texture) return;
        if (beforeRelease_) beforeRelease_();
        SDL_DestroyTexture(victim.run.texture);
        ++changes_;
    });
    return entries_.front().run;
}

TextRunCache::Run TextRunCache::render(int face, int pixelSize, const std::string& text) {
    Run run;
    TTF_Font* font = fonts_.Font(face, pixelSize);
    // Empty text is an ordinary case with nothing to draw, so it returns before SDL_ttf can report
    // an error.
    if (!font || text.empty()) return run;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) {
        renderlog::Error(std::string("text can't be rendered: ") + TTF_GetError());
        return run;
    }
    run.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    run.width = surface->w;
    run.height = surface->h;
    SDL_FreeSurface(surface);
    if (!run.texture) {
        renderlog::Error(std::string("text texture: ") + SDL_GetError());
        // Width and height are already filled in, so a fresh Run is returned instead of a size
        // without a texture.
        return {};
    }
    SDL_SetTextureBlendMode(run.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(run.texture, SDL_ScaleModeLinear);
    return run;
}

}  // namespace engine
