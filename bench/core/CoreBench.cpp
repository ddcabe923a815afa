// One frame of 1000 objects with a no-op Update each, and one settings write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/SettingsStore.h"

namespace {

// The memory clobber in Update counts as a side effect, so the compiler can't treat the call as
// empty work and drop it.
class NoOp : public engine::Component {
    ENGINE_COMPONENT(NoOp)
protected:
    void Update() override { benchmark::ClobberMemory(); }
};

void BM_FrameOf1000Objects(benchmark::State& state) {
    engine::Engine engine;
    // A realistic shape: 10 roots with 99 children each (1000 objects).
    for (int r = 0; r < 10; ++r) {
        auto& root = engine::GameObject::Create("root" + std::to_string(r));
        root.AddComponent<NoOp>();
        for (int c = 0; c < 99; ++c) root.CreateChild("child").AddComponent<NoOp>();
    }
    for (auto _ : state) engine.RunFrame(1.0 / 60);
    // Every root brings itself and 99 children, 10 * (1 + 99) = 1000 components, so this factor
    // has to follow the loops above if they change.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOf1000Objects)->Unit(benchmark::kMicrosecond);

void BM_SettingsWrite(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("qdj-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the store before remove_all deletes the folder its database lies
        // in.
        engine::SettingsStore store((dir / "settings.db").string());
        int i = 0;
        // The value alternates 0, 1, 0, 1, so no write repeats the one before it.
        for (auto _ : state) store.SetInt("IsPlaying_LEFT", (i++) & 1);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
