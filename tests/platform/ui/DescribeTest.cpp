/*
 * Builds several UI components under one fixture root on a 1280x720 screen, gives them known state
 * and checks the JSON that Describe writes. The describe helper hands each component a new empty
 * object, so what is read back comes from that component alone.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichText.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace engine;
using nlohmann::json;
using uitest::UiFixture;

namespace {

json describe(const Component& c) {
    json out = json::object();
    c.Describe(out);
    return out;
}

TEST(Describe, ComponentsReportTheirPublicState) {
    UiFixture f(uitest::Config(1280, 720));
    Image& disc = UiFactory::CreateImage(f.root(), "Disc", "disc_house", {0, 0}, {300, 150});
    // A negative angle stays negative in the report: -30 comes back as -30, not as 330.
    disc.rectTransform()->localRotation = -30;
    disc.color = {1, 0.5f, 0.25f, 0.75f};
    disc.fillAmount = 0.4f;
    const json image = describe(disc);
    EXPECT_EQ(image["sprite"], "disc_house");
    // These four numbers are exact in binary, so the array can be compared whole; 0.4 is not,
    // hence the float comparison below.
    EXPECT_EQ(image["color"], json::array({1.0f, 0.5f, 0.25f, 0.75f}));
    EXPECT_FLOAT_EQ(image["fillAmount"].get<float>(), 0.4f);
    EXPECT_FLOAT_EQ(image["rotation"].get<float>(), -30.0f);

    // The rectangle is in pixels, with x and y at its lower left corner. Layout units shrink to
    // 2/3 on this screen: 300x150 becomes 200x100 and the offset (-30, 15) becomes (-20, 10). The
    // centre is then (620, 370), and half the size less gives (520, 320).
    RectTransform& plain = UiFactory::CreateRect(f.root(), "Plain", {-30, 15}, {300, 150});
    const json rect = describe(plain)["screenRect"];
    EXPECT_FLOAT_EQ(rect["x"].get<float>(), 640 - 120);
    EXPECT_FLOAT_EQ(rect["y"].get<float>(), 360 - 40);
    EXPECT_FLOAT_EQ(rect["w"].get<float>(), 200);
    EXPECT_FLOAT_EQ(rect["h"].get<float>(), 100);

    EXPECT_EQ(describe(UiFactory::CreateText(f.root(), "T", "Hello", 20, {0, 0}, {10, 10}))["text"], "Hello");
    const json rich = describe(UiFactory::CreateRichText(f.root(), "R", "<#ff0000>Hi</color>", 20, {0, 0}, {10, 10}));
    EXPECT_EQ(rich["text"], "<#ff0000>Hi</color>");
    EXPECT_EQ(rich["plainText"], "Hi");

    Button& button = UiFactory::CreateButton(f.root(), "B", "", {0, 0}, {10, 10});
    button.interactable = false;
    EXPECT_EQ(describe(button)["interactable"], false);

    SliderLook look;
    look.min = -1;
    look.max = 1;
    look.value = 0.25f;
    const json slider = describe(UiFactory::CreateSlider(f.root(), "S", {0, 0}, {200, 20}, look));
    EXPECT_FLOAT_EQ(slider["value"].get<float>(), 0.25f);
    EXPECT_FLOAT_EQ(slider["min"].get<float>(), -1);
    EXPECT_FLOAT_EQ(slider["max"].get<float>(), 1);

    // Content 300 wide in a view 100 wide leaves room to scroll, so position 1 is a real end. The
    // pair holds x, then y.
    ScrollRect& scroll = UiFactory::CreateScrollView(f.root(), "Sc", {0, 0}, {100, 50}, 300);
    scroll.SetHorizontalNormalizedPosition(1);
    const json position = describe(scroll)["normalizedPosition"];
    EXPECT_NEAR(position[0].get<float>(), 1, 1e-5f);
    EXPECT_NEAR(position[1].get<float>(), 0, 1e-5f);

    auto& group = f.root().AddComponent<CanvasGroup>();
    group.alpha = 0.3f;
    EXPECT_FLOAT_EQ(describe(group)["alpha"].get<float>(), 0.3f);
}

}  // namespace
