#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "decks/SliderReadout.h"

namespace {

using Kind = SliderReadout::Kind;

// The words must agree with what the mixer channel does with the same slider value.
TEST(SliderReadout, ShowsEachValueAsTheMixerChannelUsesIt) {
    struct Case {
        Kind kind;
        float value;
        const char* text;
    };
    // Tempo 0.62 is (0.62 - 0.5) * 100, so +12%, while 0.4999 rounds to 0% without a minus sign.
    // Pitch is uneven around 0.5: 7 semitones up but 12 down.
    const Case cases[] = {
        {Kind::Tempo, 0.5f, "0%"},        {Kind::Tempo, 0.62f, "+12%"},     {Kind::Tempo, 0.0f, "-50%"},
        {Kind::Tempo, 0.4999f, "0%"},     {Kind::Pitch, 0.5f, "0 st"},      {Kind::Pitch, 1.0f, "+7.0 st"},
        {Kind::Pitch, 0.0f, "-12.0 st"},  {Kind::Reverb, 0.0f, "0%"},       {Kind::Reverb, 0.4f, "40%"},
        {Kind::Filter, 0.0f, "OFF"},      {Kind::Filter, -1.0f, "LP 1.0k"}, {Kind::Filter, -0.2f, "LP 18k"},
        {Kind::Filter, 1.0f, "HP 3.0k"},  {Kind::Filter, 0.05f, "HP 160"},  {Kind::Tempo, NAN, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SliderReadout::Format(c.kind, c.value), c.text) << c.value;
}

// A deck shows the beats per minute it plays at, or nothing where its genre names no tempo.
TEST(SliderReadout, BeatsPerMinuteShowOnlyWhenKnown) {
    const SliderReadout::Units units;
    const std::pair<double, const char*> cases[] = {
        {125.0 * 1.12, "140.0 BPM"}, {128, "128.0 BPM"}, {62.5, "62.5 BPM"}, {0, ""}, {-5, ""}, {NAN, ""}};
    for (const auto& [bpm, text] : cases) EXPECT_EQ(SliderReadout::FormatBpm(bpm, units), text) << bpm;
}

}  // namespace
