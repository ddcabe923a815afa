/*
 * Builds the start screen's object tree in one pass: the canvas with its backdrop and star field,
 * then title, buttons and switches, then the parts that belong to the scene itself. The local
 * helpers make a localized label, a button carrying one, and the recipe for a star.
 * BuildStartScene hands the button presses to one StartScreenManager and the moving parts to
 * StartScreenBackgroundAnimations, so after the build those components do the work. Siblings are
 * drawn in the order they are made, which is why the backdrop comes first.
 */
#include "scenes/StartScene.h"

#include <tuple>
#include <utility>

#include "audio/AudioComponent.h"
#include "localization/DLocalizeMe.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/DragThresholdScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/AudioLayout.h"
#include "scenes/Fader.h"
#include "platform/ui/LayoutKit.h"
#include "scenes/play/ServiceObjects.h"
#include "ui/StartScreenBackgroundAnimations.h"
#include "flow/StartScreenManager.h"
#include "ui/StartScreenStarAnimation.h"

using engine::GameObject;

namespace {

// The light label colour of the screen's buttons.
constexpr engine::Color kLabelColor{0.957f, 0.945f, 1.0f, 1.0f};

// A label whose text comes from the global text source.
engine::Text& localizedLabel(GameObject& parent, const std::string& name, const std::string& key,
                             engine::Vector2 pos, engine::Vector2 size, float fontSize) {
    engine::Text& label = layout::Label(parent, name, "", pos, size, fontSize, kLabelColor);
    label.gameObject().AddComponent<DTools::DLocalizeMe>().code = key;
    return label;
}

// The label is a child of the button, so it moves with it. At 440 by 110 on a 480 by 120 sprite it
// leaves 20 units free at each side and 5 above and below.
engine::Button& textButton(GameObject& parent, const std::string& name, const std::string& sprite,
                           engine::Vector2 pos, const std::string& key, float fontSize) {
    engine::Button& button = layout::Button(parent, name, sprite, pos, {480, 120});
    localizedLabel(button.gameObject(), "Label", key, {0, 0}, {440, 110}, fontSize);
    return button;
}

// Returns a recipe, not a star: the function runs for each star that is made from it. It captures
// nothing, so it stays valid after this call has returned.
engine::Prefab starTemplate() {
    return {"Star", [](GameObject& star) {
                auto& rect = star.AddComponent<engine::RectTransform>();
                // Placed from the bottom-left corner of the star field, in canvas units.
                rect.SetAnchors({0, 0}, {0, 0});
                rect.sizeDelta = {64, 64};
                auto& image = star.AddComponent<engine::Image>();
                // A star can appear anywhere in the field, so it must not catch touches.
                image.raycastTarget = false;
                // Alpha 0 keeps a new star invisible until something raises it.
                image.color = {1, 1, 1, 0};
                star.AddComponent<StartScreenStarAnimation>().spList = {"star_1", "star_2", "star_3", "star_4"};
            }};
}

}  // namespace

void BuildStartScene(engine::Scene& scene) {
    GameObject& canvas = layout::Canvas(scene);
    canvas.AddComponent<engine::DragThresholdScaler>();

    GameObject& background = layout::Stretched(canvas, "Background");
    auto& sky = background.AddComponent<engine::Image>();
    sky.sprite = "bg_start";
    sky.raycastTarget = false;
    engine::Image& circle = layout::Image(background, "Circle", "start_circle", {0, 0}, {1400, 1400}, false);
    // A sibling made after the background, so the stars are drawn over both the sky and the
    // circle, which is the background's child.
    GameObject& stars = layout::Stretched(canvas, "Stars");

    auto& animations = background.AddComponent<StartScreenBackgroundAnimations>();
    animations.rotatingCircle = circle.GetComponent<engine::RectTransform>();
    animations.starsParent = stars.GetComponent<engine::RectTransform>();
    animations.prefabStar = starTemplate();
    animations.minWaitTime = 0.4f;
    animations.maxWaitTime = 1.6f;
    animations.minStarCount = 2;
    animations.maxStarCount = 5;

    layout::Image(canvas, "Logo", "app_icon", {0, 300}, {240, 240}, false);
    localizedLabel(canvas, "Title", "app_title", {0, 130}, {1200, 110}, 88);

    // The button handlers below hold a plain reference to the manager. It sits on the canvas that
    // also holds the buttons, so it does not go away before them.
    auto& manager = canvas.AddComponent<StartScreenManager>();
    manager.escapeReaction = EscapeBehaviour::EscapeReaction::Quit;  // back on the menu quits
    manager.privacyPolicy = engine::ServiceSettings::Current().privacyPolicyLink;
    manager.moreGamesGoogle = engine::ServiceSettings::Current().moreGamesLink;

    engine::Button& play = textButton(canvas, "PlayButton", "button_wide", {0, -40}, "button_play", 52);
    play.onClick.Add(manager, [&manager] { manager.Play(); });
    engine::Button& more = textButton(canvas, "MoreGamesButton", "button_wide_alt", {-270, -220}, "button_more_games", 34);
    more.onClick.Add(manager, [&manager] { manager.MoreGames(); });
    engine::Button& privacy = textButton(canvas, "PrivacyButton", "button_wide_alt", {270, -220}, "button_privacy", 34);
    privacy.onClick.Add(manager, [&manager] { manager.PrivacyPolicy(); });

    // Only the first pair spells out its type; the second takes it from there. The centres at 770
    // and 880 leave a gap of 10 between switches 100 wide.
    for (auto [name, type] : {std::pair{"SoundButton", AudioComponent::AudioType::Sound},
                              {"MusicButton", AudioComponent::AudioType::Music}}) {
        layout::AudioSwitch(canvas, name, type, {type == AudioComponent::AudioType::Sound ? 770.0f : 880.0f, 450},
                            {100, 100});
    }
    // Comes after the buttons and switches, since the call gets only the canvas to find them by.
    layout::AddClickSounds(canvas);

    // The menu music, looping while the menu is up.
    layout::MenuMusic(scene, "MenuMusic");

    BuildServiceObjects(scene);

    // Last: the fader keeps itself across loads (one per name).
    BuildFader(scene);
}
