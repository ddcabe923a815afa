/*
 * Builds the recording part of the play screen in code and wires it together.
 * BuildRecorderControls makes the visualizer, the two buttons and the hidden conversion popup
 * first, then adds the RecordingUnit and hands it pointers to the buttons and the popup. The time
 * display comes last because it needs that recorder. Its view and the popup's hold plain pointers
 * to elements built here, so those elements have to live as long as the views use them.
 */
#include "scenes/play/RecorderControls.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "recording/ConvertProgressView.h"
#include "recording/RecordingTimeView.h"
#include "recording/RecordingUnit.h"
#include "platform/ui/LayoutKit.h"
#include "ui/PopupBackground.h"
#include "ui/PopupTombstone.h"
#include "visualizer/TrueVisualizer.h"

namespace playscreen {

namespace {

constexpr int kBars = 16;
constexpr int kPopupSortingOrder = 900;  // above the play screen's canvas, below the scene fader

void buildVisualizer(engine::GameObject& canvas) {
    engine::GameObject& root = layout::Element(canvas, "Visualizer", {0, 490}, {600, 80});
    auto& visualizer = root.AddComponent<TrueVisualizer>();
    visualizer.minColumnFill = 0.06f;
    visualizer.maxColumnFill = 1.0f;
    visualizer.discreteness = 10;
    const float step = 600.0f / kBars;
    for (int i = 0; i < kBars; ++i) {
        // The centre of slot i, measured from the middle of the root. A slot is 600 / 16 = 37.5
        // units, so bar 0 sits at -281.25 and bar 15 at 281.25; each bar is 29.5 wide, which
        // leaves 8 units between neighbours.
        const float x = -300.0f + step * (static_cast<float>(i) + 0.5f);
        engine::Image& bar = layout::Image(root, "Bar" + std::to_string(i), "visualizer_bar", {x, 0}, {step - 8, 80}, false);
        bar.fillMethod = engine::FillMethod::Vertical;
        bar.fillOrigin = engine::FillOrigin::Bottom;
        bar.gameObject().AddComponent<VisualizerColumn>();
    }
}

// The conversion popup, on a canvas of its own above the screen's: a backdrop that takes every
// pointer and a panel that slides in, with a spinner, the progress bar and the percentage.
PopupAnimation& buildConvertPopup(engine::Scene& scene) {
    engine::GameObject& popup = layout::Canvas(scene, "ConvertPopup");
    popup.GetComponent<engine::Canvas>()->sortingOrder = kPopupSortingOrder;
    popup.AddComponent<engine::Image>().sprite = "popup_backdrop";
    popup.AddComponent<PopupBackground>();
    engine::GameObject& panel = layout::Image(popup, "Panel", "popup_panel_small", {0, 0}, {640, 320}, true).gameObject();
    // The caller gets this animation on the panel, not the canvas object, as its handle to the
    // popup.
    auto& tombstone = panel.AddComponent<PopupTombstone>();
    auto& view = panel.AddComponent<ConvertProgressView>();
    view.label = &layout::Label(panel, "Label", "", {0, 80}, {560, 60}, 34);
    view.spinner = &layout::Image(panel, "Spinner", "spinner", {0, -5}, {80, 80}, false);
    layout::Image(panel, "Track", "slider_track_h", {0, -90}, {480, 24}, false);
    // Same position and size as the track, so the fill covers just the part of the track it has
    // reached.
    engine::Image& bar = layout::Image(panel, "Progress", "slider_fill_h", {0, -90}, {480, 24}, false);
    bar.fillMethod = engine::FillMethod::Horizontal;
    bar.fillOrigin = engine::FillOrigin::Left;
    bar.fillAmount = 0;
    view.bar = &bar;
    popup.SetActive(false);
    return tombstone;
}

// Left of the record button, while a recording runs: its time against the limit over a bar.
void buildRecordingTime(engine::GameObject& canvas, RecordingUnit& recorder) {
    engine::GameObject& root = layout::Element(canvas, "RecordingTime", {590, 490}, {220, 80});
    auto& view = root.AddComponent<RecordingTimeView>();
    view.recorder = &recorder;
    engine::GameObject& panel = layout::Element(root, "Panel", {0, 0}, {220, 80});
    // The view sits on the root and only the panel is switched off below, so the display can hide
    // without deactivating the view's own object.
    view.panel = &panel;
    view.label = &layout::Label(panel, "Time", "", {0, 12}, {220, 44}, 32, {1.0f, 0.42f, 0.45f, 1.0f});
    layout::Image(panel, "Track", "slider_track_h", {0, -26}, {200, 12}, false);
    engine::Image& bar = layout::Image(panel, "Fill", "slider_fill_h", {0, -26}, {200, 12}, false);
    bar.fillMethod = engine::FillMethod::Horizontal;
    bar.fillOrigin = engine::FillOrigin::Left;
    bar.fillAmount = 0;
    view.bar = &bar;
    panel.SetActive(false);
}

}  // namespace

// The canvas must already belong to a scene, because the popup's canvas is created there. The
// returned recorder is a component of the canvas, so the caller does not own it.
RecordingUnit& BuildRecorderControls(engine::GameObject& canvas) {
    buildVisualizer(canvas);  // before the recorder, which finds it when it wakes
    engine::Button& rec = layout::Button(canvas, "RecButton", "btn_rec_off", {770, 490}, {96, 96});
    engine::Button& share = layout::Button(canvas, "ShareButton", "btn_share", {880, 490}, {96, 96});
    PopupAnimation& popup = buildConvertPopup(*canvas.scene());

    auto& recorder = canvas.AddComponent<RecordingUnit>();
    recorder.recButton = &rec;
    recorder.shareButton = &share;
    recorder.recImage = rec.GetComponent<engine::Image>();
    // The same sprite the button is built with above; change both together.
    recorder.spriteRecOff = "btn_rec_off";
    recorder.spriteRecOn = "btn_rec_on";
    recorder.popupConvert = &popup;
    buildRecordingTime(canvas, recorder);
    return recorder;
}

}  // namespace playscreen
