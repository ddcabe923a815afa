// The visualizer: slices per block, peaks to fills, steps, the caches and the published feed.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "visualizer/TrueVisualizer.h"

using engine::Engine;
using engine::GameObject;
using Cache = TrueVisualizer::DataUnitCache;

namespace {

TEST(VisualizerSlices, CoverTheBlockAndTheLastHoldsOnlyTheRemainder) {
    std::vector<float> ramp(2048);
    // Each sample equals its own index, so the front and back of a slice tell where in the block
    // it begins and ends.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);

    Cache* sixteen = Cache::Get(2048, 16);
    ASSERT_NE(sixteen, nullptr);
    sixteen->ConsumeData(ramp.data());
    ASSERT_EQ(sixteen->DataArray().size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        ASSERT_EQ(sixteen->DataArray()[i].size(), 128u);
        EXPECT_EQ(sixteen->DataArray()[i].front(), 128.0f * i);
        EXPECT_EQ(sixteen->DataArray()[i].back(), 128.0f * i + 127);
    }

    // 2048 / 20 gives 102 samples with 8 left over. Nineteen slices of 102 cover 0 to 1937, and
    // the twentieth holds only 8, the remainder, from 1938 to 1945. With 16 bars nothing is left
    // over and the last slice is as long as the others.
    Cache* twenty = Cache::Get(2048, 20);
    ASSERT_NE(twenty, nullptr);
    EXPECT_NE(twenty, sixteen) << "keyed by length and bar count";
    twenty->ConsumeData(ramp.data());
    for (size_t i = 0; i < 19; ++i) ASSERT_EQ(twenty->DataArray()[i].size(), 102u);
    EXPECT_EQ(twenty->DataArray()[18].back(), 1937.0f);
    const auto& last = twenty->DataArray()[19];
    ASSERT_EQ(last.size(), 8u);
    EXPECT_EQ(last.front(), 1938.0f);
    EXPECT_EQ(last.back(), 1945.0f);
}

// Find only looks up and Get creates. The first Find must return null, so this needs a length and
// bar count that no other test here asks for.
TEST(VisualizerSlices, ANewLengthIsMadeAndLoggedOnceAndEmptySlicesAreRefused) {
    engine::LogCapture log;
    EXPECT_EQ(Cache::Find(1024, 7), nullptr);
    Cache* first = Cache::Get(1024, 7);
    EXPECT_EQ(Cache::Get(1024, 7), first);
    EXPECT_EQ(Cache::Find(1024, 7), first);
    int lines = 0;
    // Counts exact matches, so the total is 1 only if the second Get finds the first cache and
    // logs nothing.
    for (const auto& line : log.lines()) lines += line == "New AudioData Cache of Length = 1024";
    EXPECT_EQ(lines, 1);
    // 10 samples over 16 bars would leave 0 samples per slice.
    EXPECT_EQ(Cache::Get(10, 16), nullptr) << "more bars than samples";
}

TEST(VisualizerPeaks, FilterTargetAndSteps) {
    // The result is the largest magnitude: -0.7 wins as 0.7, and the NaN beside it must not spoil
    // the comparison. With nothing but NaN, or no samples, the peak is 0.
    const float slice[] = {0.1f, -0.7f, std::nanf(""), 0.3f};
    EXPECT_FLOAT_EQ(TrueVisualizer::Filter(slice, 4), 0.7f);
    const float nans[] = {std::nanf(""), std::nanf("")};
    EXPECT_EQ(TrueVisualizer::Filter(nans, 2), 0.0f);
    EXPECT_EQ(TrueVisualizer::Filter(nullptr, 0), 0.0f);

    // The value is held to 0..1 and then spread over the range between minimum and maximum: 1.3
    // counts as 1 and gives 0.9, while 0.5 gives 0.1 + 0.5 * 0.8 = 0.5.
    struct Target {
        float value, expected;
    } targets[] = {{0.5f, 0.5f}, {1.3f, 0.9f}, {-0.2f, 0.1f}, {0.0f, 0.1f}, {std::nanf(""), 0.1f}};
    for (const Target& t : targets) EXPECT_FLOAT_EQ(VisualizerColumn::TargetFor(t.value, 0.1f, 0.9f), t.expected) << t.value;

    // Ties pin the rounding to even: 0.375 * 4 = 1.5 goes up to 2, but 0.625 * 4 = 2.5 goes down
    // to 2, so both show 0.5. A step count of zero or less leaves the fill as it is.
    struct Step {
        float fill;
        int steps;
        float shown;
    } steps[] = {{0.125f, 4, 0.0f}, {0.375f, 4, 0.5f}, {0.625f, 4, 0.5f}, {0.9f, 4, 1.0f},
                 {0.125f, 0, 0.125f}, {0.375f, -1, 0.375f}, {0.625f, 0, 0.625f}};
    for (const Step& s : steps) EXPECT_FLOAT_EQ(VisualizerColumn::Discrete(s.fill, s.steps), s.shown) << s.fill << "/" << s.steps;
}

// A visualizer with `bars` bars on a fresh engine.
class VisualizerOnScreen : public ::testing::Test {
protected:
    // The scene callback sets visualizer, so LoadScene has to run before the pointer is used. The
    // bars get their components here, but MainThreadInit is left to each test.
    TrueVisualizer& make(int bars) {
        engine.scenes().SetBuildList({{"Only", [this, bars](engine::Scene& s) {
                                           GameObject& root = s.CreateObject("Visualizer");
                                           visualizer = &root.AddComponent<TrueVisualizer>();
                                           for (int i = 0; i < bars; ++i) {
                                               GameObject& bar = root.CreateChild("Bar" + std::to_string(i));
                                               bar.AddComponent<engine::Image>();
                                               bar.AddComponent<VisualizerColumn>();
                                           }
                                       },
                                       {}}});
        engine.scenes().LoadScene(0);
        // Set before a test calls MainThreadInit, which puts the bars at the minimum straight
        // away.
        visualizer->minColumnFill = 0.1f;
        visualizer->maxColumnFill = 0.9f;
        return *visualizer;
    }
    float fill(int bar) {
        return visualizer->gameObject().children()[static_cast<size_t>(bar)]->GetComponent<engine::Image>()->fillAmount;
    }
    // A block of `length` samples whose bar i peaks at peaks[i].
    static std::vector<float> block(int length, const std::vector<float>& peaks) {
        // Each peak sits in the middle of its slice, at 128, 384, 640 and 896 for 1024 samples and
        // 4 bars. Odd bars get a negative peak, so they rise only if the magnitude is used.
        std::vector<float> data(static_cast<size_t>(length), 0.0f);
        const size_t q = data.size() / peaks.size();
        for (size_t i = 0; i < peaks.size(); ++i) data[i * q + q / 2] = (i % 2 ? -1.0f : 1.0f) * peaks[i];
        return data;
    }
    Engine engine;
    TrueVisualizer* visualizer = nullptr;
};

TEST_F(VisualizerOnScreen, BarsShowTheLatestBlocksPeaksFromTheNextFrame) {
    TrueVisualizer& v = make(4);
    const auto data = block(1024, {0.25f, 0.5f, 1.5f, std::nanf("")});
    // The same block is sent before and after initialisation, so only MainThreadInit can explain
    // the different outcome.
    v.UseData(data.data(), 1024);
    engine.RunFrame(0.016);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fill(i), 1.0f) << "inert before MainThreadInit";

    v.MainThreadInit();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(fill(i), 0.1f) << "minimum at once";
    v.UseData(data.data(), 1024);  // the device's block length: ready
    engine.RunFrame(0.016);
    // With limits 0.1 and 0.9, a peak of 0.25 gives 0.1 + 0.25 * 0.8 = 0.3.
    EXPECT_FLOAT_EQ(fill(0), 0.3f);
    EXPECT_FLOAT_EQ(fill(1), 0.5f);
    EXPECT_FLOAT_EQ(fill(2), 0.9f) << "full scale or more";
    EXPECT_FLOAT_EQ(fill(3), 0.1f) << "a NaN peak counts as 0";

    // No new block is sent, so the next frame has to round the fill already known: 0.3 * 4 = 1.2
    // becomes 1 step, or 0.25.
    v.discreteness = 4;
    engine.RunFrame(0.016);
    EXPECT_FLOAT_EQ(fill(0), 0.25f) << "0.3 in quarter steps";
}

TEST_F(VisualizerOnScreen, ABlockOfANewLengthWaitsForItsCacheFromTheMainThread) {
    TrueVisualizer& v = make(3);
    v.MainThreadInit();
    engine::LogCapture log;
    // No other test here uses a length of 999, so its cache cannot exist yet.
    const auto data = block(999, {0.9f, 0.9f, 0.9f});
    v.UseData(data.data(), 999);  // no cache yet: skipped, nothing made here
    EXPECT_FALSE(log.contains("New AudioData Cache of Length = 999"));
    engine.RunFrame(0.016);
    EXPECT_FLOAT_EQ(fill(0), 0.1f);
    EXPECT_TRUE(log.contains("New AudioData Cache of Length = 999")) << "made by the frame";
    // The first block was dropped, not queued, so it has to be sent again. The fill is then 0.1 +
    // 0.9 * 0.8 = 0.82.
    v.UseData(data.data(), 999);
    engine.RunFrame(0.016);
    EXPECT_FLOAT_EQ(fill(0), 0.82f);

    // Two samples cannot fill three slices. The bars keep their 0.82 instead of falling back to
    // the minimum.
    const auto tiny = block(2, {1.0f, 1.0f});
    v.UseData(tiny.data(), 2);  // more bars than samples: skipped
    engine.RunFrame(0.016);
    EXPECT_FLOAT_EQ(fill(0), 0.82f);
}

TEST_F(VisualizerOnScreen, OneBarIgnoresEveryBlock) {
    TrueVisualizer& v = make(1);
    v.MainThreadInit();
    const auto data = block(1024, {1.0f});
    // A full-scale peak would give 0.9, so a fill still at 0.1 shows the block was ignored.
    v.UseData(data.data(), 1024);
    engine.RunFrame(0.016);
    EXPECT_FLOAT_EQ(fill(0), 0.1f);
}

TEST_F(VisualizerOnScreen, AChildWithoutABarIsAnErrorAtInit) {
    TrueVisualizer& v = make(2);
    // Label has none of a bar's components, and MainThreadInit must throw instead of passing over
    // it.
    v.gameObject().CreateChild("Label");
    EXPECT_THROW(v.MainThreadInit(), std::logic_error);
}

TEST_F(VisualizerOnScreen, TheFeedReachesOnlyThePublishedVisualizerWhileItLives) {
    TrueVisualizer& v = make(2);
    v.MainThreadInit();
    EXPECT_EQ(TrueVisualizer::Instance(), &v);
    const auto data = block(1024, {1.0f, 1.0f});
    // Instance already points at v, yet the static feed must not use it: only Publish connects the
    // two.
    TrueVisualizer::UsePublished(data.data(), 1024);
    engine.RunFrame(0.016);
    EXPECT_FLOAT_EQ(fill(0), 0.1f) << "not published yet";
    TrueVisualizer::Publish(&v);
    TrueVisualizer::UsePublished(data.data(), 1024);
    engine.RunFrame(0.016);
    EXPECT_FLOAT_EQ(fill(0), 0.9f);
    // Both static pointers must be cleared by the end of the next frame, or the last call would
    // reach a destroyed object.
    engine::Destroy(v.gameObject());
    engine.RunFrame(0.016);
    EXPECT_EQ(TrueVisualizer::Published(), nullptr);
    EXPECT_EQ(TrueVisualizer::Instance(), nullptr);
    TrueVisualizer::UsePublished(data.data(), 1024);  // reaches nothing
}

}  // namespace
