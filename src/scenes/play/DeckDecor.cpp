#include "scenes/play/DeckDecor.h"

#include "decks/DeckStatusView.h"
#include "decks/DiscPanel.h"
#include "decks/SliderReadout.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/LayoutKit.h"

namespace playscreen {

using engine::GameObject;

namespace {

struct SliderLook {
    const char* name;
    SliderReadout::Kind kind;
    bool twoSided;
    float neutral;
};

constexpr SliderLook kSliders[] = {
    {"Tempo", SliderReadout::Kind::Tempo, true, 0.5f},
    {"Pitch", SliderReadout::Kind::Pitch, true, 0.5f},
    {"Reverb", SliderReadout::Kind::Reverb, false, 0.0f},
    {"Filter", SliderReadout::Kind::Filter, true, 0.0f},
};

// A two-sided slider fills from its neutral point, with a mark where that point is.
void makeTwoSided(engine::Slider& slider, float neutral) {
    GameObject& object = slider.gameObject();
    GameObject* area = object.Find("Fill Area");
    if (!area) return;
    area->SetActive(true);
    if (GameObject* fill = area->Find("Fill")) slider.fillRect = fill->GetComponent<engine::RectTransform>();
    slider.SetFillOrigin(neutral);
    // The mark sits in the fill's area, so it draws over the fill and under the knob.
    const float t = (neutral - slider.minValue()) / (slider.maxValue() - slider.minValue());
    const float height = object.GetComponent<engine::RectTransform>()->sizeDelta.y;
    engine::Image& mark = layout::Image(*area, "CentreMark", "", {0, (t - 0.5f) * height}, {52, 4}, false);
    mark.color = {1, 1, 1, 0.6f};
}

}  // namespace

void DecorateDeck(GameObject& deck, DiscPanel& panel, float side) {
    auto& status = deck.AddComponent<DeckStatusView>();
    status.disc = &panel;
    const engine::RectTransform* record = panel.discImage ? panel.discImage->GetComponent<engine::RectTransform>() : nullptr;
    const float recordX = record ? record->anchoredPosition.x : side * 90;

    // The light stays where the lamp is while the record turns under it.
    layout::Image(deck, "Shine", "disc_shine", {recordX, 60}, {650, 650}, false);

    // The record's ring lights up while held; it sits over the record, under nothing pressable.
    engine::Image& ring = layout::Image(deck, "HeldRing", "disc_held_ring", {recordX, 60}, {600, 600}, false);
    ring.gameObject().SetActive(false);
    status.heldRing = &ring.gameObject();

    // Beside the mute switches and the recorder, never under them: a long name shrinks to fit.
    engine::Text& genre = layout::Label(deck, "GenreName", "", {side * 5, 392}, {340, 44}, 32);
    genre.wrap = false;
    genre.bestFit = true;
    genre.minFontSize = 20;
    status.genreLabel = &genre;

    GameObject* mixer = deck.Find("Mixer");
    if (!mixer) return;
    for (const SliderLook& look : kSliders) {
        GameObject* object = mixer->Find(look.name);
        engine::Slider* slider = object ? object->GetComponent<engine::Slider>() : nullptr;
        if (!slider) continue;
        if (look.twoSided) makeTwoSided(*slider, look.neutral);
        const float x = object->GetComponent<engine::RectTransform>()->anchoredPosition.x;
        engine::Text& label = layout::Label(*mixer, std::string(look.name) + "Value", "", {x, 268}, {66, 28}, 18);
        label.wrap = false;
        label.bestFit = true;
        label.minFontSize = 12;
        auto& readout = label.gameObject().AddComponent<SliderReadout>();
        readout.kind = look.kind;
        readout.slider = slider;
        readout.label = &label;
        if (look.kind == SliderReadout::Kind::Tempo) {
            // The beats per minute the deck plays at, just above the tempo's readout.
            engine::Text& bpm = layout::Label(*mixer, "TempoBpm", "", {x + 24, 318}, {124, 26}, 18);
            bpm.wrap = false;
            bpm.bestFit = true;
            bpm.minFontSize = 12;
            status.bpmLabel = &bpm;
        }
    }
}

}  // namespace playscreen
