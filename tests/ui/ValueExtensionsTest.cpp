/*
 * Feeds known colours and vectors through the helpers and compares each component exactly, so a
 * helper that drops, swaps or clamps a component fails here.
 */
#include <gtest/gtest.h>

#include "ui/ColorExtensions.h"
#include "platform/ui/UiMath.h"  // Vector2 ==
#include "ui/VectorExtensions.h"

namespace {

using V = VectorExtensions;

// Compares field by field, so a failure names the component that differs.
void ExpectEq(engine::Vector3 got, engine::Vector3 want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

TEST(ValueExtensions, WithAlphaReplacesOnlyTheAlphaUnclamped) {
    const engine::Color c = ColorExtensions::WithAlpha({1, 0.5f, 0, 1}, 0.25f);
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 0.25f);
    // An alpha of 2 must come back as 2, which a clamp to 1 would break.
    EXPECT_EQ(ColorExtensions::WithAlpha({}, 2.0f).a, 2.0f);
}

TEST(ValueExtensions, EachNameListsTheComponentsItKeeps) {
    const engine::Vector2 v2{3, 4};
    EXPECT_EQ(V::X(v2), (engine::Vector2{3, 0}));
    EXPECT_EQ(V::Y(v2), (engine::Vector2{0, 4}));
    EXPECT_EQ(V::XY(v2), v2);
    EXPECT_EQ(V::X(v2, 7), (engine::Vector2{3, 7}));
    EXPECT_EQ(V::Y(v2, 7), (engine::Vector2{7, 4}));

    // v and r share no number, so a result shows where each component came from: X(v, r) is {1, 8,
    // 7}, with x from v and the rest from r.
    const engine::Vector3 v{1, 2, 3}, r{9, 8, 7};
    struct Case {
        engine::Vector3 got, want;
    };
    const Case cases[] = {
        {V::X(v), {1, 0, 0}},     {V::Y(v), {0, 2, 0}},     {V::Z(v), {0, 0, 3}},     {V::XY(v), {1, 2, 0}},
        {V::XZ(v), {1, 0, 3}},    {V::YZ(v), {0, 2, 3}},    {V::XYZ(v), {1, 2, 3}},   {V::X(v, r), {1, 8, 7}},
        {V::Y(v, r), {9, 2, 7}},  {V::Z(v, r), {9, 8, 3}},  {V::XY(v, r), {1, 2, 7}}, {V::XZ(v, r), {1, 8, 3}},
        {V::YZ(v, r), {9, 2, 3}}, {V::XY(v, 5), {1, 2, 5}}, {V::XZ(v, 5), {1, 5, 3}}, {V::YZ(v, 5), {5, 2, 3}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Adds the row index to a failure, since ExpectEq would otherwise report the same lines
        // for each row.
        SCOPED_TRACE(i);
        ExpectEq(cases[i].got, cases[i].want);
    }
}

}  // namespace
