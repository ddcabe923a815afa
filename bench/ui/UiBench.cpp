// The interface layer over the software renderer: one rendered frame of a 300-element
// play-screen-like layout at 1920x1080 (sprites, turning records, filled bars, sliders, buttons,
// labels in six languages, rich text), the text caches' hit rates over 100 animated frames,
// and the costs of a raycast and of a frame of 300 tweens.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiFactory.h"
#include "platform/ui/UiSystem.h"

using namespace engine;

namespace {

// 12 entries, indexed with % 12 by the pads and the list rows.
const char* const kLabels[] = {
    "Record your mix", "Запишите свой микс", "Nimm deinen Mix auf", "Grave sua mixagem", "录制你的混音",
    "ミックスを録音する", "Tempo", "Темп", "Tonhöhe", "Afinação", "混响", "フィルター",
};

// The engine, the interface and a renderer with the 300-element layout, built whole by the
// constructor. Each benchmark makes its own, so none sees caches or tweens left by another.
struct World {
    World() : engine(config()), ui(engine) {
        RendererOptions options;
        options.assetRoots = {QDJ_SOURCE_ASSETS};
        renderer = Renderer::CreateHeadless(1920, 1080, options);
        ui.AttachRenderer(renderer.get());
        build();
    }
    // Static because the constructor calls it to initialise engine, before the other members
    // exist.
    static EngineConfig config() {
        EngineConfig c;
        c.screenWidth = 1920;
        c.screenHeight = 1080;
        return c;
    }

    // A count kept by hand, not read from the scene: each add below has to match what was just
    // created. The filling loops in build stop by this number, so a wrong one changes the size of
    // the layout.
    void add(int n = 1) { elements += n; }

    void build() {
        GameObject& root = UiFactory::CreateCanvas("Canvas").gameObject();
        UiFactory::CreateImage(root, "Background", "bg_play", {0, 0}, {0, 0}, Anchors::Stretch());
        add();
        for (int d = 0; d < 2; ++d) {
            const float x = d == 0 ? -480.0f : 480.0f;
            UiFactory::CreateImage(root, "Platter", "deck_platter", {x, 60}, {540, 540});
            discs.push_back(&UiFactory::CreateImage(root, "Disc", d == 0 ? "disc_house" : "disc_techno", {x, 60}, {480, 480}));
            UiFactory::CreateButton(root, "Play", "btn_play", {x - 200, -330}, {120, 120});
            UiFactory::CreateButton(root, "Sync", "btn_sync", {x, -330}, {140, 72});
            UiFactory::CreateButton(root, "Collection", "btn_collection", {x + 200, -330}, {120, 120});
            // Platter, disc and three buttons.
            add(5);
            for (int s = 0; s < 4; ++s) {
                SliderLook look;
                look.direction = Slider::Direction::BottomToTop;
                look.background = "slider_track_v";
                look.fill = "slider_fill_v";
                look.handle = "slider_knob_v";
                look.handleSize = {60, 60};
                look.value = 0.5f;
                // The two decks mirror each other around the centre: x is -180, -135, -90, -45 on
                // the left and 180, 135, 90, 45 on the right.
                sliders.push_back(&UiFactory::CreateSlider(root, "Slider", {x + (d == 0 ? 300.0f : -300.0f) + (d == 0 ? 45.0f : -45.0f) * float(s), 60}, {40, 400}, look));
                // Track, fill and handle count as one each.
                add(3);
            }
        }
        // Visualizer bars.
        for (int b = 0; b < 32; ++b) {
            Image& bar = UiFactory::CreateImage(root, "Bar", "visualizer_bar", {-620.0f + 40.0f * b, 470}, {24, 120});
            // Set here once, since animate changes only the fill amount.
            bar.fillMethod = FillMethod::Vertical;
            bars.push_back(&bar);
            add();
        }
        // Effect pads with labels.
        for (int p = 0; p < 24; ++p) {
            Button& pad = UiFactory::CreateButton(root, "Pad", p % 3 == 0 ? "pad_on" : "pad_off",
                                                  {-880.0f + 76.0f * p, -470}, {70, 70});
            UiFactory::CreateText(pad.gameObject(), "Label", kLabels[p % 12], 14, {0, 0}, {70, 70});
            add(2);
        }
        // A collection list: rows of panel, emblem, name and a lock badge.
        for (int r = 0; r < 40; ++r) {
            // Rows are 300 wide but only 35 apart, so they overlap heavily and much of the list is
            // drawn over itself.
            Image& row = UiFactory::CreateImage(root, "Row", "row_panel", {-700.0f + 35.0f * r, -200}, {300, 90});
            UiFactory::CreateImage(row.gameObject(), "Emblem", "collection_house", {-100, 0}, {70, 70});
            UiFactory::CreateText(row.gameObject(), "Name", kLabels[r % 12], 24, {40, 0}, {180, 40});
            add(3);
        }
        // Stars and dots.
        while (elements < 290) {
            // The counter also serves as the position. It stands at 235 here, so 55 images follow,
            // from x = 510 to x = 834.
            UiFactory::CreateImage(root, "Star", elements % 2 ? "star_1" : "dot_on",
                                   {-900.0f + 6.0f * elements, 300}, {24, 24});
            add();
        }
        clock = &UiFactory::CreateText(root, "Clock", "00:00", 32, {0, 500}, {200, 50});
        UiFactory::CreateRichText(root, "Policy", "Read our <link=p><#0099ff>Privacy Policy</color></link>", 28,
                                  {0, -520}, {600, 40});
        add(2);
        while (elements < 300) {
            // The last eight elements, 292 to 300, all in the same place.
            UiFactory::CreatePanel(root, "Panel", {0, 0, 0, 0.3f}, {0, 0}, {50, 50});
            add();
        }
    }

    // What a playing screen changes every frame.
    void animate(int frame) {
        for (Image* disc : discs) disc->rectTransform()->localRotation -= 4.5f;
        // Ten steps from 0.5 to 0.95: frame 1, bar 0 gives 7 % 10, so 0.85. As 7 and 10 share no
        // factor, each bar changes in every frame and repeats after ten.
        for (size_t i = 0; i < bars.size(); ++i) bars[i]->fillAmount = 0.5f + 0.5f * float((frame * 7 + int(i) * 13) % 10) / 10.0f;
        // The text changes once in 60 frames, "00:10" at frame 0 and "00:11" at frame 60; in the
        // frames between, it stays as it is.
        if (frame % 60 == 0) clock->text = "00:" + std::to_string(10 + frame / 60);
    }

    // Has to stay above ui, whose constructor takes it: members are initialised in the order of
    // declaration.
    Engine engine;
    UiSystem ui;
    std::unique_ptr<Renderer> renderer;
    // Pointers to components of the scene, kept so that animate needn't search for them; World
    // doesn't delete them.
    std::vector<Image*> discs, bars;
    std::vector<Slider*> sliders;
    Text* clock = nullptr;
    int elements = 0;
};

// The clearing after the warm-up keeps those three frames out of the draw-call average. animate
// runs inside the timing, so its small cost is included.
void BM_UiFrame300(benchmark::State& state) {
    World world;
    world.engine.RunFrames(3);  // warm the caches
    world.renderer->ResetStats();
    int frame = 0;
    for (auto _ : state) {
        world.animate(++frame);
        world.engine.RunFrames(1);
    }
    // A copy taken before the screenshot, so that nothing the screenshot does can alter the
    // figures.
    const Renderer::Stats stats = world.renderer->stats();
    // QDJ_BENCH_SHOT=path saves the last frame, to see what was measured.
    if (const char* shot = std::getenv("QDJ_BENCH_SHOT")) world.renderer->SaveScreenshot(shot);
    state.counters["elements"] = world.elements;
    state.counters["drawCalls/frame"] = benchmark::Counter(double(stats.drawCalls) / double(state.iterations()));
}
BENCHMARK(BM_UiFrame300)->Unit(benchmark::kMillisecond);

// Each pass measures 100 frames from cold caches, with the building of the world untimed. The
// counters are overwritten on every pass, so the last one is reported.
void BM_UiTextCacheOver100Frames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        world.renderer->ResetStats();
        state.ResumeTiming();
        for (int frame = 0; frame < 100; ++frame) {
            world.animate(frame);
            world.engine.RunFrames(1);
        }
        state.PauseTiming();
        const Renderer::Stats s = world.renderer->stats();
        // The lower bound of 1 turns 0 / 0 into 0 when there were no lookups.
        state.counters["textRunHitRate"] = double(s.textRunHits) / double(std::max<uint64_t>(1, s.textRunHits + s.textRunMisses));
        state.counters["layoutHitRate"] = double(s.layoutHits) / double(std::max<uint64_t>(1, s.layoutHits + s.layoutMisses));
        state.counters["textRunMisses"] = double(s.textRunMisses);
        state.counters["spriteRasterisations"] = double(s.spriteRasterisations);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UiTextCacheOver100Frames)->Unit(benchmark::kMillisecond)->Iterations(3);

// The layout walk alone (every element's node and quad), what drawing costs on top of it.
void BM_UiLayoutWalk300(benchmark::State& state) {
    World world;
    // Gets the work of the first frame done before the timing starts.
    world.engine.RunFrames(1);
    // Declared outside the loop so that its storage can be reused from one walk to the next.
    std::vector<Canvas*> scratch;
    for (auto _ : state) {
        float sum = 0;
        // Reading a corner of each quad and handing the sum to DoNotOptimize keeps the compiler
        // from dropping the quad's computation.
        auto visit = [&sum](GameObject&, const UiNode& node) { sum += node.quad().topRight.x; };
        UiLayout::WalkAll(scratch, visit);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_UiLayoutWalk300)->Unit(benchmark::kMicrosecond);

void BM_UiRaycast300(benchmark::State& state) {
    World world;
    world.engine.RunFrames(1);
    float x = 0;
    for (auto _ : state) {
        // Sweeps the middle row of the screen in steps of 37: 0, 37, ... 1887, 1924, then back to
        // 0. The varying point makes the rays meet different elements, and the last one falls just
        // past the right edge at 1920.
        x = x > 1900 ? 0 : x + 37;
        benchmark::DoNotOptimize(world.ui.events().Raycast({x, 540}));
    }
}
BENCHMARK(BM_UiRaycast300)->Unit(benchmark::kMicrosecond);

// Times one tween step alone: no frame is run in the loop, and creating and killing the tweens
// happen with the clock stopped.
void BM_UiTweens300(benchmark::State& state) {
    World world;
    world.ui.AttachRenderer(nullptr);
    std::vector<Image*> images;
    world.engine.scenes().activeScene()->roots()[0]->GetComponentsInChildren<Image>(images);
    for (auto _ : state) {
        state.PauseTiming();
        // The modulo gives some images a second tween if there are fewer than 300. Ten seconds and
        // endless loops mean that none finishes within the single 1/60 s step.
        for (size_t i = 0; i < 300; ++i)
            Tween::Fade(*images[i % images.size()], 0.5f, 10.0f).SetLoops(-1, LoopType::Yoyo);
        state.ResumeTiming();
        world.ui.tweens().Update(1.0 / 60, 1.0 / 60);
        state.PauseTiming();
        // Without this each pass would add 300 more tweens to those still running, and the step
        // would grow slower from one iteration to the next.
        world.ui.tweens().KillEverything();
        world.ui.tweens().Update(0, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UiTweens300)->Unit(benchmark::kMicrosecond);

}  // namespace
