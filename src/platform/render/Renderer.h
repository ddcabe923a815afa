#pragma once
// Drawing for one output: a window's accelerated renderer or, headless, a software renderer
// on an off-screen surface; the same drawing code serves both, so any frame can be read back or
// saved as PNG. All positions are screen space (pixels, origin bottom-left, y up).
//
// A frame's drawing is recorded as a list of commands and carried out at its end. A frame whose
// list equals the one shown last, with no texture made or dropped since and nothing asking for
// it (Invalidate: the window was exposed, resized, shown), is not drawn again: the output keeps
// the picture, which is the same, and a still screen costs only the recording. Reading pixels
// carries out what is recorded so far.
//
//   engine::RendererOptions options;
//   options.assetRoots = {assetsDir};
//   auto renderer = engine::Renderer::CreateHeadless(1920, 1080, options);
//   renderer->BeginFrame(engine::Color::Black());
//   const engine::Sprite* knob = renderer->sprites().Get("knob");
//   renderer->DrawSprite(knob, engine::Quad::FromRect({100, 100, 64, 64}, {0.5f, 0.5f}, -30));
//   renderer->DrawRect({0, 0, 200, 20}, {1, 0, 0, 1}, {engine::FillMethod::Horizontal,
//                      engine::FillOrigin::Left, 0.5f});
//   renderer->DrawText({{"Hello 你好", {1, 1, 1, 1}, ""}}, {0, 500, 400, 40}, style);
//   renderer->EndFrame();
//   renderer->SaveScreenshot("frame.png");

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/FontLibrary.h"
#include "platform/render/PixelBuffer.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextLayouter.h"

struct SDL_Color;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace engine {

class SpriteTextureCache;
class TextRunCache;

struct RendererOptions {
    // Where sprites are found: `<root>/sprites/<name>.svg|.png`. Ignored when a resolver is set.
    std::vector<std::string> assetRoots;
    SpriteLibrary::Resolver spriteResolver;
    // Font face files in fallback order; empty: DejaVu Sans and Droid Sans Fallback via fontconfig.
    std::vector<std::string> fontFaces;
    // Draw a magenta box where a missing sprite would be (debug builds of the app).
    bool markMissingSprites = false;
    std::size_t textRunCacheCapacity = 1024;
    std::size_t textLayoutCacheCapacity = 512;
};

class Renderer {
public:
    // Off-screen software rendering into a surface of the given size; needs no display.
    static std::unique_ptr<Renderer> CreateHeadless(int width, int height, RendererOptions options = {});
    // For a window: accelerated with vsync if possible, else software. nullptr on failure.
    static std::unique_ptr<Renderer> CreateForWindow(SDL_Window* window, bool vsync, RendererOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool headless() const { return surface_ != nullptr; }
    int width() const { return width_; }    // output pixels
    int height() const { return height_; }
    // Headless: a new off-screen surface of this size. Window: re-reads the drawable size
    // (the arguments are ignored). Cached textures survive.
    void Resize(int width, int height);

    // --- a frame -----------------------------------------------------------------------------
    void BeginFrame(Color clear = Color::Black());
    void Clear(Color color);
    // Solid colour, alpha-blended; `fill` draws only part of the quad.
    void DrawRect(const Quad& quad, Color color, const Fill& fill = {});
    void DrawRect(const ScreenRect& rect, Color color, const Fill& fill = {});
    // A sprite stretched over the quad, multiplied by `tint`, alpha-blended. nullptr draws
    // nothing (or the missing-sprite box).
    void DrawSprite(const Sprite* sprite, const Quad& quad, Color tint = Color::White(), const Fill& fill = {});
    void DrawSprite(const Sprite* sprite, const ScreenRect& rect, Color tint = Color::White(),
                    const Fill& fill = {});
    // Text set in the quad's unrotated box and turned with it; each span in its colour times `tint`.
    void DrawText(const std::vector<TextSpan>& spans, const Quad& box, const TextStyle& style,
                  Color tint = Color::White());
    void DrawText(const std::vector<TextSpan>& spans, const ScreenRect& box, const TextStyle& style,
                  Color tint = Color::White());
    // Drawing is limited to the intersection of the pushed rectangles (scroll views, masks).
    void PushClip(const ScreenRect& rect);
    void PopClip();
    // Draws and presents the frame (window) unless it is the picture already shown; headless
    // frames stay readable until the next BeginFrame.
    void EndFrame();
    // The next frame is drawn and presented even if it is the same (the window's contents were
    // lost or changed size).
    void Invalidate() { invalidated_ = true; }

    // --- reading back ------------------------------------------------------------------------
    // Window mode: call before EndFrame (the back buffer is undefined after presenting).
    PixelBuffer ReadPixels();
    bool SaveScreenshot(const std::string& path);

    // --- layout and assets -------------------------------------------------------------------
    // Where each span of a text goes in an unrotated box (for rich-text colours and link hits).
    TextLayout LayoutText(const std::vector<TextSpan>& spans, const ScreenRect& box, const TextStyle& style);
    SpriteLibrary& sprites() { return *sprites_; }
    FontLibrary& fonts() { return *fonts_; }
    TextLayouter& textLayouter() { return *layouter_; }
    // Rasterise a sprite now for drawing at about this size (e.g. while a scene loads).
    void PrepareSprite(const Sprite* sprite, int pixelWidth, int pixelHeight);
    // The texture a text run is drawn from: the same one for identical requests while cached.
    SDL_Texture* TextRunTexture(int face, int pixelSize, const std::string& text);
    // Forget every cached texture (e.g. after the GPU device was reset).
    void DropTextures();

    struct Stats {
        std::uint64_t textRunHits = 0;
        std::uint64_t textRunMisses = 0;
        std::uint64_t layoutHits = 0;
        std::uint64_t layoutMisses = 0;
        std::uint64_t spriteRasterisations = 0;
        std::uint64_t spriteTextureHits = 0;
        std::uint64_t drawCalls = 0;  // geometry and copy calls recorded
        std::uint64_t framesDrawn = 0;    // carried out (and presented, in a window)
        std::uint64_t framesSkipped = 0;  // the same as the picture shown: not drawn again
    };
    Stats stats() const;
    void ResetStats();

private:
    // One drawing call of a frame, as it will be made to SDL.
    struct Command {
        enum class Kind : std::uint8_t { Clear, Clip, Fill, Copy, CopyTurned, Geometry };
        Kind kind = Kind::Clear;
        bool clipped = false;          // Clip: false lifts the clip
        SDL_Texture* texture = nullptr;
        std::uint8_t color[4] = {0, 0, 0, 0};
        float dst[4] = {0, 0, 0, 0};   // Fill, Copy, CopyTurned: x, y, w, h (SDL space)
        int clip[4] = {0, 0, 0, 0};    // Clip: x, y, w, h
        float angle = 0;               // CopyTurned: clockwise degrees in SDL space
        int first = 0;                 // Geometry: vertices_[first, first + count)
        int count = 0;
        bool operator==(const Command&) const = default;
    };
    // Laid out as SDL_Vertex (checked where it is handed over).
    struct Vertex {
        float x = 0, y = 0;
        std::uint8_t color[4] = {0, 0, 0, 0};
        float u = 0, v = 0;
        bool operator==(const Vertex&) const = default;
    };

    Renderer(SDL_Renderer* renderer, SDL_Surface* surface, RendererOptions options);
    void drawQuad(SDL_Texture* texture, const Quad& quad, Color color, const Fill& fill);
    bool drawTurnedCopy(SDL_Texture* texture, const Quad& quad, SDL_Color color);
    void applyClip();
    void refreshSize();
    void record(const Command& command) { commands_.push_back(command); }
    static void setColor(Command& command, SDL_Color color);
    static void snapToTexture(Command& command);
    void hookCaches();
    void execute(const Command& command);
    // Carries out the commands recorded and not yet carried out.
    void flush();
    bool sameAsShown() const;
    std::uint64_t textureChanges() const;

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    bool software_ = false;
    int width_ = 0;
    int height_ = 0;
    RendererOptions options_;
    std::unique_ptr<SpriteLibrary> sprites_;
    std::unique_ptr<FontLibrary> fonts_;
    std::unique_ptr<TextLayouter> layouter_;
    std::unique_ptr<SpriteTextureCache> spriteTextures_;
    std::unique_ptr<TextRunCache> textRuns_;
    std::vector<ScreenRect> clips_;
    std::uint64_t drawCalls_ = 0;
    std::uint64_t framesDrawn_ = 0;
    std::uint64_t framesSkipped_ = 0;

    // The frame being recorded and the one shown last (kept, with their vertices, so that
    // neither allocates once warm).
    std::vector<Command> commands_;
    std::vector<Vertex> vertices_;
    std::vector<Command> shown_;
    std::vector<Vertex> shownVertices_;
    std::size_t executed_ = 0;  // commands_ carried out so far
    Command appliedClip_{Command::Kind::Clip};  // the clip SDL has now
    bool invalidated_ = true;
    std::uint64_t shownTextureChanges_ = 0;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
};

}  // namespace engine
