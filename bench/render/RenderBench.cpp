// One frame of a 300-element play-screen-like scene in the software renderer at 1920x1080
// (sprites, turned records, filled bars and rings, texts in six languages), steady and with
// cold texture caches, and the text caches' hit rates over 100 animated frames.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"

using namespace engine;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One thing to draw, with the fields of all three kinds side by side: Sprite uses the sprite
// pointer, Rect leaves it null, and Text reads only rect, spans, style and ticking. Scene::Draw
// picks the renderer call by kind.
struct Element {
    enum class Kind { Sprite, Rect, Text };
    explicit Element(Kind k, const Sprite* s = nullptr, ScreenRect r = {}, Color c = Color::White())
        : kind(k), sprite(s), rect(r), color(c) {}

    Kind kind;
    // Not owned. It comes from the renderer's sprites, so the renderer has to outlive the scene
    // that holds the element.
    const Sprite* sprite;
    ScreenRect rect;
    Color color;
    Fill fill;
    // The starting angle in degrees. Draw adds spin times the frame number to it and never writes
    // the sum back.
    float rotation = 0;
    float spin = 0;      // degrees per frame
    bool pulse = false;  // size follows a tween (checks raster bucketing)
    // Draw computes the fill amount anew for each frame; the amount set in the constructor is then
    // ignored, while method and origin still count.
    bool animatedFill = false;
    bool ticking = false;  // its text changes every frame (a clock, a BPM read-out)
    std::vector<TextSpan> spans;
    TextStyle style;
};

// 20 entries, and the code below indexes them with % 20, so adding or removing one means changing
// those divisors too.
const char* const kLabels[] = {
    "Record your mix", "Запишите свой микс", "Nimm deinen Mix auf", "Grave sua mixagem",
    "录制你的混音", "ミックスを録音する", "Tempo", "Темп", "Tonhöhe", "Afinação", "混响", "フィルター",
    "House", "Techno", "Hip-Hop 嘻哈", "Drum & Bass", "Trance トランス", "Dubstep", "Synthwave", "Lo-Fi",
};

// Builds a fixed list of 300 elements once and draws it for any frame number. The list order is
// the drawing order, which is why the background goes in first and each knob after its track.
class Scene {
public:
    explicit Scene(Renderer& renderer) {
        auto sprite = [&](const char* name) { return renderer.sprites().Get(name); };
        auto add = [&](Element e) { elements.push_back(std::move(e)); };
        add(Element{Element::Kind::Sprite, sprite("bg_play"), {0, 0, kWidth, kHeight}});
        // Two decks: platter, turning record, progress ring.
        for (int d = 0; d < 2; ++d) {
            const float x = d == 0 ? 120.0f : 1260.0f;
            add(Element{Element::Kind::Sprite, sprite("deck_platter"), {x, 300, 540, 540}});
            Element disc{Element::Kind::Sprite, sprite(d == 0 ? "disc_house" : "disc_techno"), {x + 30, 330, 480, 480}};
            // At -4.5 degrees a frame the left record needs 80 frames for a full turn, the right
            // one at -3 needs 120, so the two drift apart.
            disc.spin = d == 0 ? -4.5f : -3.0f;
            add(disc);
            Element ring{Element::Kind::Rect, nullptr, {x + 20, 320, 500, 500}, {0.15f, 0.9f, 1, 0.35f}};
            ring.fill = {FillMethod::Radial360, FillOrigin::Top, 0.3f, true};
            ring.animatedFill = true;
            add(ring);
        }
        // Sliders: track, vertical fill, knob (4 per deck).
        for (int s = 0; s < 8; ++s) {
            const float x = 700.0f + float(s) * 65.0f;
            add(Element{Element::Kind::Sprite, sprite("slider_track_v"), {x, 350, 40, 400}});
            Element fill{Element::Kind::Sprite, sprite("slider_fill_v"), {x, 350, 40, 400}};
            fill.fill = {FillMethod::Vertical, FillOrigin::Bottom, 0.5f};
            fill.animatedFill = true;
            add(fill);
            // Centred on its track: x - 10 + 30 equals x + 20 across, and 520 + 30 equals 350 +
            // 200 down. The knob stays there while the fill beside it moves.
            add(Element{Element::Kind::Sprite, sprite("slider_knob_v"), {x - 10, 520, 60, 60}});
        }
        add(Element{Element::Kind::Sprite, sprite("crossfader_track"), {660, 220, 600, 50}});
        add(Element{Element::Kind::Sprite, sprite("crossfader_knob"), {930, 205, 60, 80}});
        // Effect pads with their labels.
        for (int p = 0; p < 12; ++p) {
            const float x = 100.0f + float(p % 6) * 150.0f + (p >= 6 ? 860.0f : 0.0f);
            add(Element{Element::Kind::Sprite, sprite(p % 3 == 0 ? "pad_on" : "pad_off"), {x, 60, 130, 130}});
            Element label{Element::Kind::Text};
            label.rect = {x, 70, 130, 30};
            label.spans = {{kLabels[p % 20], Color::White(), ""}};
            label.style.fontSize = 20;
            label.style.horizontal = HorizontalAlign::Center;
            add(label);
        }
        // Visualizer bars.
        for (int b = 0; b < 32; ++b) {
            Element bar{Element::Kind::Sprite, sprite("visualizer_bar"), {660.0f + float(b) * 18.5f, 860, 14, 160}};
            bar.fill = {FillMethod::Vertical, FillOrigin::Bottom, 0.5f};
            bar.animatedFill = true;
            add(bar);
        }
        // Buttons and small icons, a few of them pulsing.
        const char* icons[] = {"btn_menu", "btn_collection", "btn_rec_off", "btn_share", "btn_play", "btn_pause",
                               "music_on", "sound_on", "lock_badge", "star_1", "star_2", "dot_on", "dot_off", "spinner"};
        for (int i = 0; i < 60; ++i) {
            Element icon{Element::Kind::Sprite, sprite(icons[i % 14]),
                         {40.0f + float(i % 20) * 92.0f, 960.0f - float(i / 20) * 70.0f, 64, 64}};
            // Of the 60 icons six pulse (0, 10, ... 50) and nine are tilted by 15 degrees (0, 7,
            // ... 56).
            icon.pulse = i % 10 == 0;
            icon.rotation = i % 7 == 0 ? 15.0f : 0.0f;
            // The std::string makes this a comparison of characters; two plain char pointers would
            // be compared by address. It matches icons 13, 27, 41 and 55.
            icon.spin = icons[i % 14] == std::string("spinner") ? -6.0f : 0.0f;
            icon.color = i % 5 == 0 ? Color{1, 1, 1, 0.6f} : Color::White();
            add(icon);
        }
        // Panels with translucent overlays.
        for (int i = 0; i < 30; ++i) {
            add(Element{Element::Kind::Rect, nullptr, {float(i % 10) * 190.0f, 280.0f + float(i / 10) * 15.0f, 180, 10},
                 {0.5f, 0.3f, 1, 0.25f}});
        }
        // Text labels: static ones in six languages, and a few that change every frame.
        while (elements.size() < 300) {
            // The index of the element about to be added. The groups above make 179 elements, so i
            // runs from 179 to 299 and 121 labels bring the scene to 300. A group that grows takes
            // its share from these labels.
            const int i = static_cast<int>(elements.size());
            Element text{Element::Kind::Text};
            // The position follows from i alone, so every run has the same layout: i = 179 gives x
            // = 3 * 235 + 20 = 725 and y = 6623 % 900 + 40 = 363.
            text.rect = {float(i % 8) * 235.0f + 20.0f, float((i * 37) % 900) + 40.0f, 220, 60};
            text.spans = {{kLabels[i % 20], Color{1, 1, 1, 0.9f}, ""}};
            text.style.fontSize = 18.0f + float(i % 3) * 6.0f;
            text.style.vertical = VerticalAlign::Middle;
            // Twelve labels tick (180, 190, ... 290). Their text from kLabels never reaches the
            // screen, as Draw replaces it before the first drawing.
            text.ticking = i % 10 == 0;
            add(text);
        }
    }

    // Every moving value is worked out from the frame number, not added up from call to call, so
    // the same number gives the same picture whatever was drawn before.
    void Draw(Renderer& renderer, int frame) {
        renderer.BeginFrame(Color::Black());
        for (Element& e : elements) {
            switch (e.kind) {
                case Element::Kind::Sprite:
                case Element::Kind::Rect: {
                    // A copy, so that the animated amount doesn't overwrite the element's own
                    // fill.
                    Fill fill = e.fill;
                    // Swings between 0.05 and 0.95, never quite empty or full. The x term shifts
                    // the phase: neighbouring visualizer bars, 18.5 pixels apart, are 0.185
                    // radians apart and move as a wave.
                    if (e.animatedFill) fill.amount = 0.5f + 0.45f * std::sin(float(frame) * 0.1f + e.rect.x * 0.01f);
                    // From 0.8 to 1.2 of the size, over about 31 frames; all pulsing icons are in
                    // step.
                    const float scale = e.pulse ? 1.0f + 0.2f * std::sin(float(frame) * 0.2f) : 1.0f;
                    const Quad quad = Quad::FromRect(e.rect, {0.5f, 0.5f}, e.rotation + e.spin * float(frame), {scale, scale});
                    if (e.kind == Element::Kind::Sprite) renderer.DrawSprite(e.sprite, quad, e.color, fill);
                    else renderer.DrawRect(quad, e.color, fill);
                    break;
                }
                case Element::Kind::Text:
                    if (e.ticking) {
                        char clock[32];
                        // Counts 60 frames to the second: frame 125 reads "00:02.05". All ticking
                        // labels show this same string within a frame, at three font sizes, and it
                        // is a new one in the next frame.
                        std::snprintf(clock, sizeof clock, "00:%02d.%02d", (frame / 60) % 60, frame % 60);
                        // Needs at least one span, which the constructor gives to every text
                        // element.
                        e.spans[0].text = clock;
                    }
                    renderer.DrawText(e.spans, e.rect, e.style);
                    break;
            }
        }
        renderer.EndFrame();
    }

    std::vector<Element> elements;
};

// Each call makes a new renderer, so no benchmark inherits caches filled by another.
// QDJ_SOURCE_ASSETS has to be defined by the build.
std::unique_ptr<Renderer> MakeRenderer() {
    RendererOptions options;
    options.assetRoots = {QDJ_SOURCE_ASSETS};
    return Renderer::CreateHeadless(kWidth, kHeight, options);
}

// Three untimed frames fill the caches, then the statistics are cleared, so that the totals
// divided by the iteration count are true per-frame figures. The frame number runs on from the
// warm-up, which keeps the animation continuous.
void BM_Frame300Elements(benchmark::State& state) {
    auto renderer = MakeRenderer();
    Scene scene(*renderer);
    int frame = 0;
    for (int warm = 0; warm < 3; ++warm) scene.Draw(*renderer, frame++);
    renderer->ResetStats();
    for (auto _ : state) scene.Draw(*renderer, frame++);
    state.counters["elements"] = static_cast<double>(scene.elements.size());
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls_per_frame"] = static_cast<double>(renderer->stats().drawCalls) / frames;
    state.counters["rasterisations_per_frame"] = static_cast<double>(renderer->stats().spriteRasterisations) / frames;
}
BENCHMARK(BM_Frame300Elements)->Unit(benchmark::kMillisecond);

// The first frame after textures were dropped: every sprite rasterised, every run rendered.
void BM_Frame300ElementsColdTextures(benchmark::State& state) {
    auto renderer = MakeRenderer();
    Scene scene(*renderer);
    for (auto _ : state) {
        // Inside the timed loop, so the cost of dropping is part of the result.
        renderer->DropTextures();
        // Always frame 0, so that each iteration draws the identical picture.
        scene.Draw(*renderer, 0);
    }
}
BENCHMARK(BM_Frame300ElementsColdTextures)->Unit(benchmark::kMillisecond);

// Every pass starts with a new renderer and scene, built with the clock stopped, so the hit rates
// include the misses of the first fill. The time reported is for 100 frames, not one.
void BM_TextCacheOver100Frames(benchmark::State& state) {
    Renderer::Stats stats;
    for (auto _ : state) {
        state.PauseTiming();
        auto renderer = MakeRenderer();
        Scene scene(*renderer);
        renderer->ResetStats();
        state.ResumeTiming();
        for (int frame = 0; frame < 100; ++frame) scene.Draw(*renderer, frame);
        // Copied out because the renderer ends with the pass; the counters below thus describe the
        // last pass only.
        stats = renderer->stats();
    }
    // 90 hits and 10 misses give 0.9. With no lookups at all the result is 0 instead of a division
    // by zero.
    auto rate = [](std::uint64_t hits, std::uint64_t misses) {
        return hits + misses ? static_cast<double>(hits) / static_cast<double>(hits + misses) : 0.0;
    };
    state.counters["run_hit_rate"] = rate(stats.textRunHits, stats.textRunMisses);
    state.counters["layout_hit_rate"] = rate(stats.layoutHits, stats.layoutMisses);
    state.counters["run_misses"] = static_cast<double>(stats.textRunMisses);
    state.counters["sprite_rasterisations"] = static_cast<double>(stats.spriteRasterisations);
}
BENCHMARK(BM_TextCacheOver100Frames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
