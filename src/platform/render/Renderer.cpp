/*
 * Turns drawing calls into a list of SDL commands and carries the list out when the frame ends, or
 * earlier when pixels are read or a texture is about to be released. BeginFrame empties the list
 * and records the clip and the clear. The Draw methods lead to drawQuad, which picks the cheapest
 * command that can show the quad, and y is flipped to SDL's space while recording. EndFrame
 * compares the list and its vertices with those shown last and draws only if something differs.
 * Commands hold bare texture pointers owned by the two caches, so the list must be flushed before
 * a cache lets a texture go.
 */
#include "platform/render/Renderer.h"

#include "platform/render/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "platform/render/RenderLog.h"
#include "platform/render/SpriteTextureCache.h"
#include "platform/render/TextRunCache.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kMaxFanPoints = 8;  // start, end and up to five corners between them

// 0, 1, 2, ...: the indices of one fan's triangles, each with vertices of its own.
constexpr std::array<int, 3 * kMaxFanPoints> kSequence = [] {
    std::array<int, 3 * kMaxFanPoints> out{};
    for (int i = 0; i < static_cast<int>(out.size()); ++i) out[static_cast<std::size_t>(i)] = i;
    return out;
}();

// Channels outside 0..1 are clamped before scaling, as a tint product may exceed the range and
// would wrap in eight bits. Rounding is to nearest: 0.5 gives 127.5, stored as 128.
SDL_Color toSdl(Color c) {
    auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// A point in the quad's local space, where v grows upwards. Texture rows run the other way, so v
// is flipped only when a vertex is written in drawQuad.
struct UV {
    float u;
    float v;
};

// The polygon (in the quad's local u, v) that a fill leaves visible; a convex fan around
// points[0] for radial fills, a rectangle otherwise. Returns the number of points (0: nothing).
int fillPolygon(const Fill& fill, std::array<UV, kMaxFanPoints + 1>& points) {
    const float amount = std::clamp(fill.amount, 0.0f, 1.0f);
    // Method None ignores the amount, and a full fill of any method is the plain rectangle, so a
    // complete radial sweep needs no fan.
    if (fill.method == FillMethod::None || amount >= 1.0f) {
        points[0] = {0, 0};
        points[1] = {1, 0};
        points[2] = {1, 1};
        points[3] = {0, 1};
        return 4;
    }
    if (amount <= 0.0f) return 0;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    switch (fill.method) {
        case FillMethod::Horizontal:
            // The origin names the side that stays put, so the opposite edge moves. With amount
            // 0.25, Left keeps u from 0 to 0.25 and Right keeps u from 0.75 to 1.
            if (fill.origin == FillOrigin::Right) u0 = 1 - amount;
            else u1 = amount;
            break;
        case FillMethod::Vertical:
            if (fill.origin == FillOrigin::Top) v0 = 1 - amount;
            else v1 = amount;
            break;
        case FillMethod::Radial360: {
            // Angles in the quad's local space, counter-clockwise from the right (+u).
            float start = 0;
            switch (fill.origin) {
                case FillOrigin::Right: start = 0; break;
                case FillOrigin::Top: start = 0.5f * kPi; break;
                case FillOrigin::Left: start = kPi; break;
                case FillOrigin::Bottom: start = 1.5f * kPi; break;
            }
            // A clockwise sweep is negative because angles here grow counter-clockwise. Amount
            // 0.25 clockwise from Top runs from 90 degrees down to 0.
            const float sweep = amount * 2 * kPi * (fill.clockwise ? -1.0f : 1.0f);
            // Follows a ray from the centre to the edge of the unit square: the larger of the two
            // direction components reaches its side first. At 45 degrees both are about 0.707, so
            // t is about 0.707 and the point is the corner (1, 1). As this is local space, 45
            // degrees points at a corner however wide the quad is on screen.
            auto boundary = [](float angle) {
                const float dx = std::cos(angle), dy = std::sin(angle);
                const float t = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
                return UV{0.5f + t * dx, 0.5f + t * dy};
            };
            int n = 0;
            points[n++] = {0.5f, 0.5f};
            points[n++] = boundary(start);
            // Corners sit at odd multiples of 45 degrees; add each one the sweep passes.
            const float quarter = 0.5f * kPi;
            if (sweep > 0) {
                // First corner strictly after the start, going counter-clockwise. From 0 degrees,
                // floor(-0.5) + 1 is 0, which gives 45 degrees. Without the corners the fan would
                // cut straight across them.
                float corner = (std::floor((start - 0.25f * kPi) / quarter) + 1) * quarter + 0.25f * kPi;
                for (; corner < start + sweep && n < kMaxFanPoints; corner += quarter) points[n++] = boundary(corner);
            } else {
                // The mirror of the case above: the first corner strictly before the start. A
                // clockwise quarter from Top gives ceil(0.5) - 1 = 0, so 45 degrees is added, and
                // the next, -45, lies past the end at 0. The polygon is then the centre, (0.5, 1),
                // (1, 1) and (1, 0.5).
                float corner = (std::ceil((start - 0.25f * kPi) / quarter) - 1) * quarter + 0.25f * kPi;
                for (; corner > start + sweep && n < kMaxFanPoints; corner -= quarter) points[n++] = boundary(corner);
            }
            // The corner loops stop at kMaxFanPoints, and the array has one slot more, so the end
            // point has room.
            points[n++] = boundary(start + sweep);
            return n;
        }
        case FillMethod::None:
            break;
    }
    points[0] = {u0, v0};
    points[1] = {u1, v0};
    points[2] = {u1, v1};
    points[3] = {u0, v1};
    return 4;
}

}  // namespace

// execute casts the vertex array to SDL_Vertex without copying, so size and offsets have to match
// exactly. If they differed, SDL would read colour bytes as coordinates; the build stops instead.
static_assert(sizeof(SDL_Vertex) == 20 && offsetof(SDL_Vertex, color) == 8 && offsetof(SDL_Vertex, tex_coord) == 12,
              "Renderer::Vertex is handed to SDL as SDL_Vertex");

// A texture drawn within a pixel of its own size is drawn at its size, on whole pixels: the
// software renderer then copies it as it is, instead of scaling it through a scratch surface.
void Renderer::snapToTexture(Command& command) {
    int tw = 0, th = 0;
    if (SDL_QueryTexture(command.texture, nullptr, nullptr, &tw, &th) != 0) return;
    // Both sides must be less than a pixel off, or the command is left as it is and gets scaled.
    if (std::fabs(command.dst[2] - static_cast<float>(tw)) >= 1.0f ||
        std::fabs(command.dst[3] - static_cast<float>(th)) >= 1.0f)
        return;
    // The size is corrected around the centre, so the image does not drift to one side. For a 64
    // pixel wide texture, x = 10.3 with width 63.6 has its centre at 42.1; the left edge becomes
    // 10.1, rounded to 10, and the width 64.
    const float cx = command.dst[0] + 0.5f * command.dst[2];
    const float cy = command.dst[1] + 0.5f * command.dst[3];
    command.dst[0] = std::round(cx - 0.5f * static_cast<float>(tw));
    command.dst[1] = std::round(cy - 0.5f * static_cast<float>(th));
    command.dst[2] = static_cast<float>(tw);
    command.dst[3] = static_cast<float>(th);
}

void Renderer::setColor(Command& command, SDL_Color c) {
    command.color[0] = c.r;
    command.color[1] = c.g;
    command.color[2] = c.b;
    command.color[3] = c.a;
}

// The software renderer draws into the surface but does not own it, so both are handed to the
// Renderer, which frees them in its destructor. Sizes below 1 are raised to 1.
std::unique_ptr<Renderer> Renderer::CreateHeadless(int width, int height, RendererOptions options) {
    width = std::max(1, width);
    height = std::max(1, height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        renderlog::Error(std::string("off-screen surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        renderlog::Error(std::string("software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(renderer, surface, std::move(options)));
}

// The null surface passed to the constructor is what marks window mode from here on: headless(),
// Resize and EndFrame all go by it. The software fallback is requested without vsync. The window
// itself stays with the caller.
std::unique_ptr<Renderer> Renderer::CreateForWindow(SDL_Window* window, bool vsync, RendererOptions options) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer) {
        renderlog::Debug(std::string("no accelerated renderer (") + SDL_GetError() + "), using software");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        renderlog::Error(std::string("renderer: ") + SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        renderlog::Debug(std::string("window renderer: ") + info.name +
                         ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : ", no vsync"));
    }
    return std::unique_ptr<Renderer>(new Renderer(renderer, nullptr, std::move(options)));
}

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* surface, RendererOptions options)
    : renderer_(renderer), surface_(surface), options_(std::move(options)) {
    sprites_ = options_.spriteResolver ? std::make_unique<SpriteLibrary>(options_.spriteResolver)
                                       : std::make_unique<SpriteLibrary>(options_.assetRoots);
    // The fonts must exist before the layouter and the text run cache, as both are given a
    // reference to them.
    fonts_ = std::make_unique<FontLibrary>(options_.fontFaces.empty() ? FontLibrary::FindSystemFaces()
                                                                      : options_.fontFaces);
    layouter_ = std::make_unique<TextLayouter>(*fonts_, options_.textLayoutCacheCapacity);
    SDL_RendererInfo info{};
    // Upper limit for the side of a sprite texture. A driver that reports no maximum (0) leaves it
    // at 4096, and one with a smaller maximum lowers it.
    int maxSide = 4096;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
        maxSide = std::min({maxSide, info.max_texture_width, info.max_texture_height});
    }
    spriteTextures_ = std::make_unique<SpriteTextureCache>(renderer_, maxSide);
    textRuns_ = std::make_unique<TextRunCache>(renderer_, *fonts_, options_.textRunCacheCapacity);
    hookCaches();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // A window can end up with a software renderer too, so the flag looks at the driver as well as
    // at the surface. It turns on the pixel snapping and the turned copies in drawQuad.
    software_ = surface_ != nullptr || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    refreshSize();
}

Renderer::~Renderer() {
    // Textures before their renderer, the renderer before its surface.
    textRuns_.reset();
    spriteTextures_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void Renderer::refreshSize() {
    if (surface_) {
        width_ = surface_->w;
        height_ = surface_->h;
    } else if (SDL_GetRendererOutputSize(renderer_, &width_, &height_) != 0) {
        // A 1 by 1 size keeps later arithmetic and the buffer in ReadPixels valid when the output
        // size can't be read.
        width_ = height_ = 1;
    }
}

void Renderer::Resize(int width, int height) {
    if (!surface_) {
        refreshSize();
        return;
    }
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == surface_->w && height == surface_->h) return;
    // The new surface is made before anything old is given up, so a failure here leaves the
    // renderer working at its old size.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        renderlog::Error(std::string("off-screen surface: ") + SDL_GetError());
        return;
    }
    // A software renderer is bound to its surface: textures belong to it and go with it.
    textRuns_->Clear();
    spriteTextures_->Clear();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        renderlog::Error(std::string("software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return;
    }
    // The old renderer goes before the surface it draws into, and both go only once their
    // replacements exist.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    renderer_ = renderer;
    surface_ = surface;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    spriteTextures_ = std::make_unique<SpriteTextureCache>(renderer_);
    textRuns_ = std::make_unique<TextRunCache>(renderer_, *fonts_, options_.textRunCacheCapacity);
    hookCaches();
    // The recorded commands name textures of the old renderer and have y flipped with the old
    // height, so they are dropped rather than replayed. A frame in progress loses what it had
    // drawn.
    commands_.clear();
    executed_ = 0;
    // The new surface holds no picture yet, and the change counts now come from new caches, so
    // comparing with the last frame would prove nothing.
    invalidated_ = true;
    refreshSize();
}

void Renderer::DropTextures() {
    flush();  // nothing recorded may point at a texture that is gone
    textRuns_->Clear();
    spriteTextures_->Clear();
    invalidated_ = true;
}

// Must be called again whenever the caches are replaced, as Resize does, because the callback is
// set on the cache object. It captures this, which is valid since a Renderer can't be copied or
// moved.
void Renderer::hookCaches() {
    // A texture dropped while a frame is recorded may be in its list: carry the list out first.
    spriteTextures_->SetBeforeRelease([this] { flush(); });
    textRuns_->SetBeforeRelease([this] { flush(); });
}

void Renderer::BeginFrame(Color clear) {
    // A frame begun and never ended may have drawn part of a picture: the next one is drawn.
    if (executed_ > 0) invalidated_ = true;
    commands_.clear();
    vertices_.clear();
    executed_ = 0;
    // The size is read before anything is drawn, because y is flipped with height_ as commands are
    // recorded. This also picks up a window resize without a call to Resize.
    refreshSize();
    clips_.clear();
    // With the clip stack just emptied, this records a command that lifts whatever clip the
    // previous frame left in SDL.
    applyClip();
    Clear(clear);
}

void Renderer::Clear(Color color) {
    Command c;
    c.kind = Command::Kind::Clear;
    const SDL_Color sdl = toSdl(color);
    c.color[0] = sdl.r;
    c.color[1] = sdl.g;
    c.color[2] = sdl.b;
    c.color[3] = sdl.a;
    record(c);
}

std::uint64_t Renderer::textureChanges() const { return spriteTextures_->changes() + textRuns_->changes(); }

// Equal commands alone are not enough. A texture pointer says nothing about the content behind it,
// and an address can be used again for another texture, so the change count must match as well.
// Vertices are compared because a Geometry command holds only a range of them. If part of the list
// was already carried out, the output has been drawn over and the frame must be finished.
bool Renderer::sameAsShown() const {
    return executed_ == 0 && !invalidated_ && textureChanges() == shownTextureChanges_ && width_ == shownWidth_ &&
           height_ == shownHeight_ && commands_ == shown_ && vertices_ == shownVertices_;
}

void Renderer::EndFrame() {
    if (sameAsShown()) {
        ++framesSkipped_;
        commands_.clear();
        vertices_.clear();
        return;
    }
    // Only what an earlier flush left over is carried out here. The change count is saved after
    // this, so that it describes the picture now shown.
    flush();
    if (!surface_) SDL_RenderPresent(renderer_);
    ++framesDrawn_;
    invalidated_ = false;
    shownTextureChanges_ = textureChanges();
    shownWidth_ = width_;
    shownHeight_ = height_;
    // Swapping hands the old shown lists back as recording buffers with their capacity, so a
    // steady scene stops allocating.
    commands_.swap(shown_);
    vertices_.swap(shownVertices_);
    commands_.clear();
    vertices_.clear();
    executed_ = 0;
}

// executed_ remembers the position, so a flush in the middle of a frame draws each command once.
// After a flush at five commands, the next one starts with the sixth.
void Renderer::flush() {
    for (; executed_ < commands_.size(); ++executed_) execute(commands_[executed_]);
}

void Renderer::execute(const Command& c) {
    const SDL_FRect dst{c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
    switch (c.kind) {
    case Command::Kind::Clear:
        SDL_SetRenderDrawColor(renderer_, c.color[0], c.color[1], c.color[2], c.color[3]);
        SDL_RenderClear(renderer_);
        break;
    case Command::Kind::Clip: {
        const SDL_Rect clip{c.clip[0], c.clip[1], c.clip[2], c.clip[3]};
        SDL_RenderSetClipRect(renderer_, c.clipped ? &clip : nullptr);
        // Kept so that ReadPixels can put the clip back after lifting it.
        appliedClip_ = c;
        break;
    }
    case Command::Kind::Fill:
        SDL_SetRenderDrawColor(renderer_, c.color[0], c.color[1], c.color[2], c.color[3]);
        SDL_RenderFillRectF(renderer_, &dst);
        break;
    case Command::Kind::Copy:
        SDL_SetTextureColorMod(c.texture, c.color[0], c.color[1], c.color[2]);
        SDL_SetTextureAlphaMod(c.texture, c.color[3]);
        SDL_RenderCopyF(renderer_, c.texture, nullptr, &dst);
        break;
    case Command::Kind::CopyTurned:
        SDL_SetTextureColorMod(c.texture, c.color[0], c.color[1], c.color[2]);
        SDL_SetTextureAlphaMod(c.texture, c.color[3]);
        SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeNearest);
        SDL_RenderCopyExF(renderer_, c.texture, nullptr, &dst, c.angle, nullptr, SDL_FLIP_NONE);
        // The texture is shared through the cache, so the filter is set back for later draws of it
        // that are not turned.
        SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
        break;
    case Command::Kind::Geometry:
        if (c.texture) {
            // The vertex colour carries the tint here; a copy's leftover modulation must not add to it.
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
        }
        // With indices of their own, as SDL reads an unindexed pair of triangles as a rectangle
        // (see drawQuad).
        SDL_RenderGeometry(renderer_, c.texture, reinterpret_cast<const SDL_Vertex*>(vertices_.data() + c.first),
                           c.count, kSequence.data(), std::min(c.count, static_cast<int>(kSequence.size())));
        break;
    }
}

// --- clipping ---------------------------------------------------------------------------------

void Renderer::PushClip(const ScreenRect& rect) {
    ScreenRect r = rect;
    if (!clips_.empty()) {
        const ScreenRect& top = clips_.back();
        const float x0 = std::max(r.x, top.x), y0 = std::max(r.y, top.y);
        const float x1 = std::min(r.xMax(), top.xMax()), y1 = std::min(r.yMax(), top.yMax());
        // Rectangles that don't meet give a size of zero and not a negative one, and drawQuad then
        // skips the drawing. Each entry is already cut to the one below, so the top alone is the
        // whole clip.
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(r);
    applyClip();
}

void Renderer::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
    // Recorded even when the stack was already empty; the command then just says that there is no
    // clip.
    applyClip();
}

void Renderer::applyClip() {
    Command c;
    c.kind = Command::Kind::Clip;
    if (!clips_.empty()) {
        const ScreenRect& r = clips_.back();
        // Edges are rounded outwards, so a partly covered pixel stays drawable. With an output
        // 1080 high, a clip from y = 100.5 to 150.5 gets top 1080 - 151 = 929 and bottom 1080 -
        // 100 = 980, so 51 rows.
        const int x0 = static_cast<int>(std::floor(r.x));
        const int x1 = static_cast<int>(std::ceil(r.xMax()));
        const int top = height_ - static_cast<int>(std::ceil(r.yMax()));
        const int bottom = height_ - static_cast<int>(std::floor(r.y));
        c.clipped = true;
        c.clip[0] = x0;
        c.clip[1] = top;
        c.clip[2] = std::max(0, x1 - x0);
        c.clip[3] = std::max(0, bottom - top);
    }
    record(c);
}

// --- drawing ----------------------------------------------------------------------------------

void Renderer::drawQuad(SDL_Texture* texture, const Quad& quad, Color color, const Fill& fill) {
    if (color.a <= 0.0f) return;
    // Tested on the unrounded rectangle, since applyClip rounds outwards: an empty clip at x =
    // 10.5 would otherwise let through the pixel column from 10 to 11.
    if (!clips_.empty() && (clips_.back().width <= 0 || clips_.back().height <= 0)) return;
    const SDL_Color c = toSdl(color);
    const float h = static_cast<float>(height_);

    const bool whole = fill.method == FillMethod::None || fill.amount >= 1.0f;
    // A partly filled texture can't go this way, as a Copy command stretches the whole texture
    // over its rectangle. A solid colour can, because a horizontal or vertical fill of it is just
    // a smaller rectangle.
    if (quad.IsAxisAligned() && (whole || (!texture && fill.method != FillMethod::Radial360))) {
        // Plain rectangles take SDL's direct paths: much cheaper than triangles in software.
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        if (!whole) {
            const float a = std::clamp(fill.amount, 0.0f, 1.0f);
            if (fill.method == FillMethod::Horizontal) {
                if (fill.origin == FillOrigin::Right) u0 = 1 - a;
                else u1 = a;
            } else {
                if (fill.origin == FillOrigin::Top) v0 = 1 - a;
                else v1 = a;
            }
        }
        const float w = quad.bottomRight.x - quad.bottomLeft.x;
        const float qh = quad.topLeft.y - quad.bottomLeft.y;
        Command cmd;
        cmd.kind = texture ? Command::Kind::Copy : Command::Kind::Fill;
        cmd.texture = texture;
        cmd.dst[0] = quad.bottomLeft.x + u0 * w;
        // SDL wants the top edge measured from the top. On an output 1080 high, a 200 by 20 bar at
        // the origin, half filled from the left, becomes x 0, y 1060, width 100, height 20.
        cmd.dst[1] = h - (quad.bottomLeft.y + v1 * qh);
        cmd.dst[2] = (u1 - u0) * w;
        cmd.dst[3] = (v1 - v0) * qh;
        // An amount of 0 ends here, as one side of the rectangle is then zero.
        if (cmd.dst[2] <= 0 || cmd.dst[3] <= 0) return;
        if (software_ && texture && whole) snapToTexture(cmd);
        setColor(cmd, c);
        ++drawCalls_;
        record(cmd);
        return;
    }

    // Tried before the triangles; it returns false without recording anything if the quad is
    // mirrored, sheared or empty, and the fan below takes over.
    if (software_ && texture && whole && drawTurnedCopy(texture, quad, c)) return;

    std::array<UV, kMaxFanPoints + 1> poly{};
    const int n = fillPolygon(fill, poly);
    if (n < 3) return;
    // A fan around the first point (for a rectangle, its two triangles). Every triangle gets
    // vertices of its own: SDL 2.26's software renderer reads two triangles that share an edge
    // as a rectangle to copy and gets it wrong when that rectangle is turned (mirrored at 90
    // degrees, a white box at 45).
    Command cmd;
    cmd.kind = Command::Kind::Geometry;
    cmd.texture = texture;
    cmd.first = static_cast<int>(vertices_.size());
    auto vertex = [&](int i) {
        const Vector2 p = quad.PointAt(poly[i].u, poly[i].v);
        Vertex out;
        out.x = p.x;
        out.y = h - p.y;
        out.color[0] = c.r;
        out.color[1] = c.g;
        out.color[2] = c.b;
        out.color[3] = c.a;
        out.u = poly[i].u;
        out.v = 1.0f - poly[i].v;  // textures run top to bottom
        vertices_.push_back(out);
    };
    // n points make n - 2 triangles: a rectangle gives 6 vertices, a radial quarter with one
    // corner in it also 6.
    for (int i = 1; i + 1 < n; ++i) {
        vertex(0);
        vertex(i);
        vertex(i + 1);
    }
    cmd.count = static_cast<int>(vertices_.size()) - cmd.first;
    ++drawCalls_;
    record(cmd);
}

// A whole texture on a turned (not mirrored, not sheared) rectangle, as a rotated copy: in the
// software renderer that is about five times faster than triangles. Nearest sampling, as the
// software triangles have too; linear would be slower still.
bool Renderer::drawTurnedCopy(SDL_Texture* texture, const Quad& quad, SDL_Color c) {
    const float ux = quad.bottomRight.x - quad.bottomLeft.x, uy = quad.bottomRight.y - quad.bottomLeft.y;
    const float vx = quad.topLeft.x - quad.bottomLeft.x, vy = quad.topLeft.y - quad.bottomLeft.y;
    const float w = std::hypot(ux, uy), qh = std::hypot(vx, vy);
    if (w <= 0 || qh <= 0) return false;
    // In y-up space the cross product is positive when v lies counter-clockwise from u; zero or
    // less means a flat or mirrored quad, which a rotation can't produce. The dot product test
    // allows a cosine of 0.001 between the sides, about 0.06 degrees off a right angle, to absorb
    // rounding.
    const float cross = ux * vy - uy * vx;
    if (cross <= 0 || std::fabs(ux * vx + uy * vy) > 1e-3f * w * qh) return false;
    const float cx = quad.bottomLeft.x + 0.5f * (ux + vx);
    const float cy = quad.bottomLeft.y + 0.5f * (uy + vy);
    const float degrees = std::atan2(uy, ux) * 180.0f / kPi;  // counter-clockwise, y up
    Command cmd;
    cmd.kind = Command::Kind::CopyTurned;
    cmd.texture = texture;
    // SDL turns the copy around the centre of dst, so dst is the unrotated rectangle with the same
    // centre as the quad. A quad turned by 30 degrees is recorded with angle -30.
    cmd.dst[0] = cx - 0.5f * w;
    cmd.dst[1] = static_cast<float>(height_) - cy - 0.5f * qh;
    cmd.dst[2] = w;
    cmd.dst[3] = qh;
    // SDL turns clockwise in its y-down space: the same sense on screen as ours negated.
    cmd.angle = -degrees;
    setColor(cmd, c);
    ++drawCalls_;
    record(cmd);
    return true;
}

void Renderer::DrawRect(const Quad& quad, Color color, const Fill& fill) { drawQuad(nullptr, quad, color, fill); }

void Renderer::DrawRect(const ScreenRect& rect, Color color, const Fill& fill) {
    drawQuad(nullptr, Quad::FromRect(rect), color, fill);
}

void Renderer::DrawSprite(const Sprite* sprite, const Quad& quad, Color tint, const Fill& fill) {
    if (!sprite) {
        // The box uses a fixed magenta and ignores the tint, so a missing sprite shows even where
        // the tint is transparent. It still follows the fill.
        if (options_.markMissingSprites) drawQuad(nullptr, quad, {1, 0, 1, 1}, fill);
        return;
    }
    const float w = std::hypot(quad.bottomRight.x - quad.bottomLeft.x, quad.bottomRight.y - quad.bottomLeft.y);
    const float qh = std::hypot(quad.topLeft.x - quad.bottomLeft.x, quad.topLeft.y - quad.bottomLeft.y);
    // The lengths are measured along the quad's sides, so a rotation does not change the size
    // asked of the cache. Anything under half a pixel is dropped before a texture is made for it.
    if (w < 0.5f || qh < 0.5f) return;
    SDL_Texture* texture = spriteTextures_->Get(*sprite, w, qh);
    if (!texture) {
        if (options_.markMissingSprites) drawQuad(nullptr, quad, {1, 0, 1, 1}, fill);
        return;
    }
    drawQuad(texture, quad, tint, fill);
}

void Renderer::DrawSprite(const Sprite* sprite, const ScreenRect& rect, Color tint, const Fill& fill) {
    DrawSprite(sprite, Quad::FromRect(rect), tint, fill);
}

void Renderer::PrepareSprite(const Sprite* sprite, int pixelWidth, int pixelHeight) {
    // Only the effect on the cache matters: this is the same request DrawSprite makes, done ahead
    // of time.
    if (sprite) spriteTextures_->Get(*sprite, static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
}

void Renderer::DrawText(const std::vector<TextSpan>& spans, const ScreenRect& box, const TextStyle& style, Color tint) {
    DrawText(spans, Quad::FromRect(box), style, tint);
}

void Renderer::DrawText(const std::vector<TextSpan>& spans, const Quad& box, const TextStyle& style, Color tint) {
    if (spans.empty()) return;
    const bool aligned = box.IsAxisAligned();
    const float w = std::hypot(box.bottomRight.x - box.bottomLeft.x, box.bottomRight.y - box.bottomLeft.y);
    const float h = std::hypot(box.topLeft.x - box.bottomLeft.x, box.topLeft.y - box.bottomLeft.y);
    // The lengths are divisors further down, so an empty box has to leave here.
    if (w <= 0 || h <= 0) return;
    // Rotated text is set in its own unrotated box at the origin, then carried onto the quad.
    const ScreenRect local = aligned ? ScreenRect{box.bottomLeft.x, box.bottomLeft.y, w, h} : ScreenRect{0, 0, w, h};
    const LaidOutText& text = layouter_->Get(spans, w, style);
    for (const LaidOutText::Run& run : text.runs) {
        if (run.blank) continue;
        // Asking for a run may push out another one that this frame already uses. The cache's
        // callback then flushes the list first, which is why each run is recorded before the next
        // is fetched.
        const TextRunCache::Run texture = textRuns_->Get(run.face, text.pixelSize, run.text);
        if (!texture.texture) continue;
        ScreenRect r = TextLayouter::Place(text, run, local, style);
        // Keeps the top edge while taking the texture's height, so it must come before r.height
        // changes. A run at y = 100 with height 20 and a texture 22 high moves to y = 98, and its
        // top stays at 120.
        r.y = r.yMax() - static_cast<float>(texture.height);  // the texture's own size: never stretched
        r.width = static_cast<float>(texture.width);
        r.height = static_cast<float>(texture.height);
        // The colour is applied at drawing time and is not part of the cache request, so one
        // texture serves the same text in any colour.
        const Color color = spans[static_cast<std::size_t>(run.span)].color * tint;
        Quad q;
        if (aligned) {
            q = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
        } else {
            // Dividing by the box size turns local pixels into the quad's (u, v), which carries
            // the run through the box's rotation.
            q.bottomLeft = box.PointAt(r.x / w, r.y / h);
            q.topLeft = box.PointAt(r.x / w, r.yMax() / h);
            q.topRight = box.PointAt(r.xMax() / w, r.yMax() / h);
            q.bottomRight = box.PointAt(r.xMax() / w, r.y / h);
        }
        drawQuad(texture.texture, q, color, {});
    }
}

TextLayout Renderer::LayoutText(const std::vector<TextSpan>& spans, const ScreenRect& box, const TextStyle& style) {
    return layouter_->Layout(spans, box, style);
}

// The cache keeps ownership and may release the texture later, so the pointer is not one to hold
// on to.
SDL_Texture* Renderer::TextRunTexture(int face, int pixelSize, const std::string& text) {
    return textRuns_->Get(face, pixelSize, text).texture;
}

// --- reading back -----------------------------------------------------------------------------

PixelBuffer Renderer::ReadPixels() {
    PixelBuffer out;
    out.width = width_;
    out.height = height_;
    out.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    flush();  // what is recorded so far is the picture to read
    // Clipping would limit the read as well.
    SDL_RenderSetClipRect(renderer_, nullptr);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), width_ * 4);
    // Puts back the clip SDL had before the read, also when the read failed, so that commands
    // recorded later in the frame are still limited by it.
    execute(appliedClip_);
    if (rc != 0) {
        renderlog::Error(std::string("reading the frame back: ") + SDL_GetError());
        return {};
    }
    return out;
}

bool Renderer::SaveScreenshot(const std::string& path) {
    PixelBuffer frame = ReadPixels();
    // ReadPixels reports failure as an empty buffer and has logged the reason by then.
    if (frame.pixels.empty()) return false;
    std::string error;
    const bool ok = WritePng(frame, path, error);
    if (!ok) renderlog::Error("screenshot not saved to " + path + ": " + error);
    return ok;
}

// --- statistics -------------------------------------------------------------------------------

Renderer::Stats Renderer::stats() const {
    Stats s;
    s.textRunHits = textRuns_->hits();
    s.textRunMisses = textRuns_->misses();
    s.layoutHits = layouter_->stats().hits;
    s.layoutMisses = layouter_->stats().misses;
    s.spriteRasterisations = spriteTextures_->rasterisations();
    s.spriteTextureHits = spriteTextures_->hits();
    s.drawCalls = drawCalls_;
    s.framesDrawn = framesDrawn_;
    s.framesSkipped = framesSkipped_;
    return s;
}

// Clears the counters of both texture caches and the layouter along with the renderer's own, so
// that the figures in stats() cover the same period.
void Renderer::ResetStats() {
    textRuns_->ResetStats();
    layouter_->ResetStats();
    spriteTextures_->ResetStats();
    drawCalls_ = 0;
    framesDrawn_ = framesSkipped_ = 0;
}

}  // namespace engine
