#include "scenes/play/PortraitLayout.h"

#include <string>

#include "platform/ui/LayoutKit.h"
#include "scenes/play/EffectsRow.h"

namespace playscreen {

using engine::GameObject;
using engine::Vector2;
using layout::Placement;

namespace {

// A fingertip: 44 px on a 360-pixel-wide window, in canvas units of the 1080-wide portrait canvas.
constexpr float kFinger = 132;
// The smallest type, 11 px on that window.
constexpr float kMinFont = 34;

void place(GameObject& parent, const std::string& path, const Placement& placement) {
    if (GameObject* object = parent.Find(path)) layout::Portrait(*object, placement);
}

// A label kept readable on the smallest upright window.
void label(GameObject& parent, const std::string& path, Vector2 pos, Vector2 size) {
    place(parent, path, {.position = pos, .size = size, .fontSize = kMinFont + 2, .minFontSize = kMinFont});
}

// One deck in its band, `y` its centre; `mixerAt` is where its mixer goes, from the deck's centre.
void layOutDeck(GameObject& canvas, const char* name, float y, Vector2 mixerAt) {
    GameObject* deck = canvas.Find(name);
    if (!deck) return;
    layout::Portrait(*deck, {.position = Vector2{0, y}, .size = Vector2{1080, 360}});

    // The record on the left, its buttons in a row beside it under the genre's name.
    const Vector2 record{-300, -10};
    place(*deck, "Platter", {.position = record, .size = Vector2{300, 300}});
    for (const char* art : {"Disc", "Shine"}) place(*deck, art, {.position = record, .size = Vector2{325, 325}});
    place(*deck, "HeldRing", {.position = record, .size = Vector2{300, 300}});
    place(*deck, "PlayStop", {.position = Vector2{-20, -40}, .size = Vector2{kFinger, kFinger}});
    for (const char* sync : {"Sync", "SyncFake"})
        place(*deck, sync, {.position = Vector2{165, -40}, .size = Vector2{190, kFinger}});
    place(*deck, "Collection", {.position = Vector2{350, -40}, .size = Vector2{kFinger, kFinger}});
    label(*deck, "GenreName", {60, 110}, {400, 56});

    GameObject* mixer = deck->Find("Mixer");
    if (!mixer) return;
    layout::Portrait(*mixer, {.position = mixerAt, .size = Vector2{540, 510}});
    const char* sliders[] = {"Tempo", "Pitch", "Reverb", "Filter"};
    for (int i = 0; i < 4; ++i) {
        const float x = -198.0f + kFinger * static_cast<float>(i);
        const std::string slider = sliders[i];
        place(*mixer, slider, {.position = Vector2{x, -10}, .size = Vector2{48, 340}});
        place(*mixer, slider + "/Handle Slide Area/Handle", {.size = Vector2{48, 56}});
        if (GameObject* object = mixer->Find(slider)) layout::PortraitTouchArea(*object, {kFinger, 360});
        label(*mixer, slider + "Value", {x, 200}, {kFinger - 4, 44});
        label(*mixer, slider + "Label", {x, -216}, {kFinger - 4, 44});
    }
    label(*mixer, "TempoBpm", {-132, 246}, {260, 44});
}

}  // namespace

void LayOutPortrait(GameObject& canvas) {
    // The top bar: menu and switches on the left, the bars in the middle, the recorder on the right.
    place(canvas, "MenuButton", {.position = Vector2{-474, 885}, .size = Vector2{kFinger, kFinger}});
    for (auto [name, x] : {std::pair{"SoundButton", -335.0f}, std::pair{"MusicButton", -175.0f}}) {
        place(canvas, name, {.position = Vector2{x, 885}, .size = Vector2{kFinger, kFinger}});
        for (const char* state : {"/LabelOn", "/LabelOff"})
            label(canvas, std::string(name) + state, {0, -92}, {150, 44});
    }
    place(canvas, "Visualizer", {.position = Vector2{85, 885}, .scale = Vector2{0.45f, 1.2f}});
    place(canvas, "RecButton", {.position = Vector2{330, 885}, .size = Vector2{kFinger, kFinger}});
    place(canvas, "ShareButton", {.position = Vector2{470, 885}, .size = Vector2{kFinger, kFinger}});
    place(canvas, "RecordingTime", {.position = Vector2{400, 770}, .scale = Vector2{1.2f, 1.2f}});

    // The left deck on top, the right one below, their mixers side by side between them.
    layOutDeck(canvas, "DiscLeft", 600, {-270, -453});
    layOutDeck(canvas, "DiscRight", -358, {270, 505});
    place(canvas, "Crossfader", {.position = Vector2{0, -150}, .size = Vector2{640, 56}});
    place(canvas, "Crossfader/Handle Slide Area/Handle", {.size = Vector2{84, 60}});
    if (GameObject* crossfader = canvas.Find("Crossfader")) layout::PortraitTouchArea(*crossfader, {640, kFinger});

    // The pads: two rows of six, over the strip at the bottom where the banner and toasts show
    // (three lines of a toast).
    place(canvas, "Effects", {.position = Vector2{0, -654}, .size = Vector2{1080, 280}});
    for (int i = 0; i < kEffectPadCount; ++i) {
        const std::string pad = "Effects/Pad" + std::to_string(i);
        const float x = -425.0f + 170.0f * static_cast<float>(i % 6);
        const float y = i < 6 ? 67.0f : -67.0f;  // 2 units apart
        place(canvas, pad, {.position = Vector2{x, y}, .size = Vector2{160, kFinger}});
        label(canvas, pad + "/Label", {0, 0}, {150, 48});
        place(canvas, pad + "/Lock", {.position = Vector2{60, 44}, .size = Vector2{44, 44}});
    }

    // The collection: one column of rows, the panel as wide as the screen.
    place(canvas, "CollectionPopup", {.size = Vector2{1060, 1500}});
    place(canvas, "CollectionPopup/Title", {.position = Vector2{-40, 680}, .size = Vector2{820, 80}});
    place(canvas, "CollectionPopup/Close", {.position = Vector2{440, 680}, .size = Vector2{kFinger, kFinger}});
}

void LayOutPortraitRow(GameObject& row, int index) {
    layout::Portrait(row, {.position = Vector2{0, 560 - 165.0f * static_cast<float>(index)}});
    for (const char* button : {"Play", "Pause"}) place(row, button, {.size = Vector2{kFinger, kFinger}});
}

}  // namespace playscreen
