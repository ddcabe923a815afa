/*
 * Assembles the consent screen: a canvas with a background, a PolicyView over two inactive
 * windows, a text source, and a PolicyManager that gets pointers to the view and the texts. The
 * orientation is settled once, from the options or the screen's shape, and sets the canvas's
 * reference size, the background and the manager's layout. Both windows are built whatever it is,
 * by one routine fed from two tables of sizes. They start without sprites or texts; the styles,
 * the link and the text source go to the manager, which is created after everything it points to.
 */
#include "scenes/ConsentScene.h"

#include "consent/LinkOpener.h"
#include "consent/PolicyManager.h"
#include "consent/PolicyView.h"
#include "consent/PolicyWindow.h"
#include "localization/DTextSource.h"
#include "platform/core/Engine.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/RichTextMarkup.h"
#include "platform/ui/UiFactory.h"

using engine::GameObject;
using engine::UiFactory;
using engine::Vector2;
using namespace PolicyPopup;

namespace {

engine::Color hex(const char* text) {
    engine::Color c;
    engine::RichTextMarkup::ParseHexColor(text, c);
    return c;
}

// Both styles are handed to the manager, and options.style names the one wanted, so a further
// style needs an entry here with its own typeStyle.
std::vector<PolicyViewStyle> consentStyles() {
    PolicyViewStyle dark;
    dark.typeStyle = PolicyTypeStyleEnum::Dark;
    dark.windowImageSprite = "consent_window_dark";
    dark.headerTextColor = hex("#ffffff");
    dark.mainTextColor = hex("#d9d3f2");
    dark.okTextColor = hex("#120b26");
    dark.okButtonSprite = "consent_ok_dark";
    PolicyViewStyle light;
    light.typeStyle = PolicyTypeStyleEnum::Light;
    light.windowImageSprite = "consent_window_light";
    light.headerTextColor = hex("#1b1240");
    light.mainTextColor = hex("#3b3360");
    light.okTextColor = hex("#ffffff");
    light.okButtonSprite = "consent_ok_light";
    return {dark, light};
}

// Where the parts of one window go, in its own units (centre origin).
struct WindowPlan {
    const char* name;
    Vector2 size;
    // Each Y is the centre of its part, counted upwards from the window's centre; okY is negative
    // because the button sits below it.
    float headerY, headerHeight, headerFont;
    float mainY, mainHeight, mainFont, textWidth;
    float okY;
};

// The window sprite's header rule lies 150 of its 640 units below its top edge; the portrait
// window stretches the same sprite, so its header band scales with its height.
constexpr WindowPlan kLandscape{"WindowLandscape", {1000, 640}, 245, 120, 48, 20, 300, 34, 860, -225};
// Here the rule falls 1240 * 150 / 640, about 291, below the top edge at 620, so near y = 329. The
// header, 220 high around 480, spans 370 to 590 and stays above it.
constexpr WindowPlan kPortrait{"WindowPortrait", {860, 1240}, 480, 220, 60, 40, 760, 48, 740, -500};

PolicyWindow& buildWindow(GameObject& parent, const WindowPlan& plan) {
    engine::Image& picture = UiFactory::CreateImage(parent, plan.name, "", {0, 0}, plan.size);
    GameObject& object = picture.gameObject();
    auto& window = object.AddComponent<PolicyWindow>();
    window.windowImage = &picture;
    window.headerText = &UiFactory::CreateRichText(object, "Header", "", plan.headerFont, {0, plan.headerY},
                                                   {plan.textWidth, plan.headerHeight});
    engine::RichText& main = UiFactory::CreateRichText(object, "MainText", "", plan.mainFont, {0, plan.mainY},
                                                       {plan.textWidth, plan.mainHeight});
    main.raycastTarget = true;  // its link takes clicks
    main.lineSpacing = 1.15f;
    main.gameObject().AddComponent<LinkOpener>();
    window.mainText = &main;
    engine::Button& ok = UiFactory::CreateButton(object, "OkButton", "", {0, plan.okY}, {320, 110});
    window.okButton = &ok;
    window.okText = &UiFactory::CreateRichText(ok.gameObject(), "OkText", "", 44, {0, 0}, {300, 100});
    object.SetActive(false);  // shown by the view
    return window;
}

}  // namespace

// Empty options mean the dark style and a layout chosen by the screen's shape.
void BuildConsentScene(engine::Scene& scene) { BuildConsentSceneWith(scene, {}); }

void BuildConsentSceneWith(engine::Scene& scene, const ConsentSceneOptions& options) {
    engine::Engine& current = engine::Engine::Current();
    // A given orientation wins. Otherwise only a screen taller than wide is portrait: 1080 by 1920
    // is, a square one gets landscape.
    const PolicyViewOrientation orientation =
        options.orientation.value_or(current.screenHeight() > current.screenWidth() ? PolicyViewOrientation::Portrait
                                                                                    : PolicyViewOrientation::Landscape);
    const bool portrait = orientation == PolicyViewOrientation::Portrait;

    engine::Canvas& canvas = UiFactory::CreateCanvas(scene, "Canvas");
    canvas.screenMatchMode = engine::Canvas::ScreenMatchMode::Shrink;
    // The landscape scene keeps the canvas's own reference size. In portrait units the background
    // is 1920 high and 1920 * 1920 / 1080, about 3413, wide, which is a 16:9 shape.
    if (portrait) canvas.referenceResolution = {1080, 1920};
    GameObject& root = canvas.gameObject();
    // The background covers the canvas: stretched on a landscape one, at its own shape (wider
    // than the screen) on a portrait one.
    if (portrait)
        UiFactory::CreateImage(root, "Background", "bg_consent", {0, 0}, {1920.0f * 1920 / 1080, 1920});
    else
        UiFactory::CreateImage(root, "Background", "bg_consent", {0, 0}, {0, 0}, engine::Anchors::Stretch());

    GameObject& viewObject = UiFactory::CreateStretched(root, "PolicyView").gameObject();
    auto& group = viewObject.AddComponent<engine::CanvasGroup>();
    // Both windows are children of this object, so one group's alpha covers them; it starts fully
    // transparent.
    group.alpha = 0;
    auto& view = viewObject.AddComponent<PolicyView>();
    view.transitionCanvas = &group;
    view.transitionsDuration = 0.4f;
    view.windowLandscape = &buildWindow(viewObject, kLandscape);
    view.windowPortrait = &buildWindow(viewObject, kPortrait);

    auto& texts = scene.CreateObject("TextSource").AddComponent<DTools::DTextSource>();
    texts.resource = "Localization";

    auto& manager = scene.CreateObject("PolicyManager").AddComponent<PolicyManager>();
    manager.textSource = &texts;
    manager.view = &view;
    manager.viewOrientation = orientation;
    manager.urlLink = engine::ServiceSettings::Current().privacyPolicyLink;
    manager.typeStyle = options.style;
    manager.styles = consentStyles();
}
