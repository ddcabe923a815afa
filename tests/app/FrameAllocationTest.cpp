// A steady frame of the whole program, drawn by the software renderer, makes no heap
// allocation on the main thread: the drawing geometry, the text layouts and the frame's
// bookkeeping are reused from frame to frame. Counted by an allocation hook around the frames.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "app/AppHost.h"
#include "app/ScenarioRunner.h"
#include "app/ScenarioScript.h"
#include "platform/render/Renderer.h"
#include "platform/services/Paths.h"
#include "platform/ui/UiSystem.h"

// --- the allocation hook ----------------------------------------------------------------------
// Counts the allocations of the thread that armed it (the main thread): C++ new and the C
// allocator that SDL and the libraries use, through glibc's own entry points. Workers and the
// audio device's thread are not counted. Those SDL makes itself (its software rasteriser makes
// scratch surfaces for turned copies and blended triangles) are counted apart.

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {
thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};
std::atomic<long> g_sdlAllocations{0};

bool calledFromSdl(const void* caller) {
    Dl_info info{};
    return dladdr(caller, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libSDL2") != nullptr;
}

[[gnu::always_inline]] inline void counted(const void* caller) {
    if (!t_counting) return;
    t_counting = false;  // dladdr may allocate
    (calledFromSdl(caller) ? g_sdlAllocations : g_allocations).fetch_add(1, std::memory_order_relaxed);
    t_counting = true;
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (size == 0) size = 1;
    return alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size) : __libc_malloc(size);
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    counted(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    counted(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    counted(__builtin_return_address(0));
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    counted(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    counted(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    counted(__builtin_return_address(0));
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t size) {
    counted(__builtin_return_address(0));
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    counted(__builtin_return_address(0));
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    counted(__builtin_return_address(0));
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    counted(__builtin_return_address(0));
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    counted(__builtin_return_address(0));
    if (void* p = allocate(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
    counted(__builtin_return_address(0));
    if (void* p = allocate(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace {

struct CountAllocations {
    CountAllocations() {
        g_allocations.store(0);
        g_sdlAllocations.store(0);
        t_counting = true;
    }
    ~CountAllocations() { t_counting = false; }
    long ours() const { return g_allocations.load(); }
    long sdls() const { return g_sdlAllocations.load(); }
};

// The program headless, its every frame drawn off-screen as a window's would be.
struct DrawnProgram {
    explicit DrawnProgram(int scene) {
        AppOptions options;
        options.headless = true;
        options.echoLog = false;
        options.scene = scene;
        options.width = 1280;
        options.height = 720;
        folder = std::filesystem::temp_directory_path() / ("qdj-frame-alloc-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        options.dataDir = folder.string();
        std::string error;
        int exitCode = 0;
        host = AppHost::Create(options, error, exitCode);
        if (!host) {
            ADD_FAILURE() << error;
            return;
        }
        engine::RendererOptions ro;
        ro.assetRoots = engine::Paths::AssetRoots();
        renderer = engine::Renderer::CreateHeadless(options.width, options.height, ro);
        engine::UiSystem::Current().AttachRenderer(renderer.get());
    }
    ~DrawnProgram() {
        if (host) engine::UiSystem::Current().AttachRenderer(nullptr);
        host.reset();
        std::filesystem::remove_all(folder);
    }
    void run(const std::string& script) {
        ScenarioRunner runner(*host, "frames.txt");
        ASSERT_EQ(runner.Run(ScenarioScript::Parse(script)), kScenarioPassed) << script;
    }

    std::filesystem::path folder;
    std::unique_ptr<AppHost> host;
    std::unique_ptr<engine::Renderer> renderer;
};

struct SteadyCase {
    const char* name;
    int scene;
    const char* setUp;  // a scenario that brings the screen where it is measured
    bool still;         // nothing on screen moves: no frame is drawn again
};

class SteadyFrame : public testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyFrame, MakesNoHeapAllocation) {
    const SteadyCase& c = GetParam();
    DrawnProgram program(c.scene);
    ASSERT_TRUE(program.host);
    program.run(c.setUp);
    // Past the first frames' caches (layouts, textures, the bars' first fills).
    program.host->RunFrames(120);
    const auto before = program.renderer->stats();
    long ours = 0, sdls = 0;
    {
        CountAllocations counter;
        program.host->RunFrames(60);
        ours = counter.ours();
        sdls = counter.sdls();
    }
    const auto after = program.renderer->stats();
    EXPECT_EQ(ours, 0) << "in 60 frames of " << c.name;
    if (c.still) {
        EXPECT_EQ(after.framesDrawn, before.framesDrawn) << "a still screen is not drawn again";
        EXPECT_EQ(sdls, 0);
    } else {
        EXPECT_EQ(after.framesDrawn - before.framesDrawn, 60u) << "a moving screen is drawn every frame";
        // SDL's software rasteriser makes scratch surfaces for turned copies and blended
        // triangles; the accelerated renderers do not. Shown, not held.
        std::printf("%s: %.1f allocations a frame inside SDL's software rasteriser\n", c.name, sdls / 60.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SteadyFrame,
    testing::Values(SteadyCase{"the consent window", 0, "frames 2\n", true},
                    SteadyCase{"the stopped play screen", 2, "frames 2\n", true},
                    SteadyCase{"the play screen with both decks playing", 2,
                               "frames 2\ntap Canvas/DiscLeft/PlayStop\ntap Canvas/DiscRight/PlayStop\n", false}),
    [](const testing::TestParamInfo<SteadyCase>& info) { return std::to_string(info.index); });

}  // namespace
