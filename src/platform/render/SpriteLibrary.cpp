/*
 * Turns a sprite name into a loaded Sprite that no longer changes. Get answers from a map under
 * the mutex; on a miss, load checks the name, asks the resolver for a path, reads the bytes and
 * finds the intrinsic size, from the file's header facts where possible and by a trial decode
 * otherwise. The outcome goes into the map even when it is nullptr, so a name that failed is not
 * looked up on disk again. Pixels from the trial decode are thrown away.
 */
#include "platform/render/SpriteLibrary.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "platform/render/ImageFacts.h"
#include "platform/render/RenderLog.h"

namespace engine {

namespace {

// Shared by every library in the process and atomic, because each library's mutex guards only its
// own map. It starts at 1, so 0 remains the id of a Sprite that has not finished loading.
std::atomic<std::uint64_t> nextSpriteId{1};

bool fileExists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

// An empty file still counts as read here; load tests for empty bytes itself.
bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Decodes once to learn the intrinsic size (an SVG is rasterised at its declared size): only
// for a file that does not say its size in a way ImageFacts reads.
bool measure(const std::vector<unsigned char>& bytes, Sprite::Format format, int& w, int& h) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    SDL_Surface* surface = format == Sprite::Format::Svg ? IMG_LoadSizedSVG_RW(rw, 0, 0) : IMG_LoadPNG_RW(rw);
    // The loaders leave the stream open, so it is closed here whether or not they gave a surface.
    SDL_RWclose(rw);
    if (!surface) return false;
    w = surface->w;
    h = surface->h;
    SDL_FreeSurface(surface);
    return w > 0 && h > 0;
}

}  // namespace

SpriteLibrary::SpriteLibrary(std::vector<std::string> assetRoots)
    : resolver_([roots = std::move(assetRoots)](const std::string& name) -> std::string {
          // Root order outranks the extension: a .png in the first root wins over an .svg in the
          // second.
          for (const std::string& root : roots) {
              for (const char* ext : {".svg", ".png"}) {
                  std::string path = root + "/sprites/" + name + ext;
                  if (fileExists(path)) return path;
              }
          }
          return "";
      }) {}

SpriteLibrary::SpriteLibrary(Resolver resolver) : resolver_(std::move(resolver)) {}

SpriteLibrary::~SpriteLibrary() = default;

bool SpriteLibrary::IsSafeName(const std::string& name) {
    // Inner slashes pass, so "ui/star" is accepted, while ".." is refused anywhere, even in
    // "a..b".
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        if (c == '\\' || c == ':' || c == '\0') return false;
    }
    return true;
}

const Sprite* SpriteLibrary::Get(const std::string& name) {
    // Held through load as well, so two threads asking for one name can't load it twice. The
    // resolver therefore runs under this lock and must not call Get or Has on the same library.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sprites_.find(name);
    if (it != sprites_.end()) return it->second.get();
    auto sprite = load(name);
    // Taken before the move. The map owns the Sprite through a pointer, so a rehash does not move
    // the object callers hold.
    const Sprite* result = sprite.get();
    sprites_.emplace(name, std::move(sprite));
    return result;
}

bool SpriteLibrary::Has(const std::string& name) { return Get(name) != nullptr; }

std::unique_ptr<Sprite> SpriteLibrary::load(const std::string& name) {
    if (!IsSafeName(name)) {
        renderlog::Error("sprite name refused: \"" + name + "\"");
        return nullptr;
    }
    // Calling an empty std::function would throw, so a missing resolver is treated as "not found".
    const std::string path = resolver_ ? resolver_(name) : std::string();
    if (path.empty()) {
        renderlog::Error("sprite not found: \"" + name + "\"");
        return nullptr;
    }
    auto sprite = std::make_unique<Sprite>();
    sprite->name_ = name;
    sprite->path_ = path;
    sprite->format_ = endsWith(path, ".svg") ? Sprite::Format::Svg : Sprite::Format::Png;
    if (!readFile(path, sprite->bytes_) || sprite->bytes_.empty()) {
        renderlog::Error("sprite \"" + name + "\" can't be read: " + path);
        return nullptr;
    }
    // The size from the file's own words where it gives them: no rasterising just to measure.
    const std::string_view bytes(reinterpret_cast<const char*>(sprite->bytes_.data()), sprite->bytes_.size());
    const ImageFacts facts =
        sprite->format_ == Sprite::Format::Svg ? ImageFacts::OfSvg(bytes) : ImageFacts::OfPng(bytes);
    // Tested before measure, so a file found faulty here never reaches the image decoder.
    if (!facts.fault.empty()) {
        renderlog::Error("sprite \"" + name + "\" can't be used: " + path + ": " + facts.fault);
        return nullptr;
    }
    if (facts.sized()) {
        sprite->nativeWidth_ = facts.width;
        sprite->nativeHeight_ = facts.height;
    } else if (!measure(sprite->bytes_, sprite->format_, sprite->nativeWidth_, sprite->nativeHeight_)) {
        renderlog::Error("sprite \"" + name + "\" can't be decoded: " + path + " (" + IMG_GetError() + ")");
        return nullptr;
    }
    // Taken last, so a failed load uses up no id.
    sprite->id_ = nextSpriteId++;
    return sprite;
}

}  // namespace engine
