#pragma once
// Textures of text runs (one face, one size, one string), rendered once in white and tinted
// when drawn, so a run is rebuilt only when its text or size changes. Least recently used
// runs are dropped beyond the capacity.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/render/FontLibrary.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class TextRunCache {
public:
    TextRunCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t capacity);
    ~TextRunCache();
    TextRunCache(const TextRunCache&) = delete;
    TextRunCache& operator=(const TextRunCache&) = delete;

    struct Run {
        SDL_Texture* texture = nullptr;  // nullptr: nothing to draw
        int width = 0;
        int height = 0;
    };
    Run Get(int face, int pixelSize, const std::string& text);
    void Clear();
    // Called before a texture is dropped to make room (its owner may still have it in a list
    // of drawing to carry out).
    void SetBeforeRelease(std::function<void()> fn) { beforeRelease_ = std::move(fn); }
    // Counts every texture made or dropped, for the life of the cache.
    std::uint64_t changes() const { return changes_; }

    std::uint64_t hits() const { return hits_; }
    std::uint64_t misses() const { return misses_; }
    std::uint64_t evictions() const { return evictions_; }
    void ResetStats() { hits_ = misses_ = evictions_ = 0; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::uint64_t hash;
        int face;
        int pixelSize;
        std::string text;
        Run run;
    };
    Run render(int face, int pixelSize, const std::string& text);

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    std::size_t capacity_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_multimap<std::uint64_t, std::list<Entry>::iterator> index_;
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
    std::uint64_t evictions_ = 0;
    std::function<void()> beforeRelease_;
    std::uint64_t changes_ = 0;
};

}  // namespace engine
