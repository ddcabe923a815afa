// The play screen's labels in the languages of the system, through the real program: the dump
// shows what each label says, and the screenshots differ exactly where the labels are.
#include <map>

#include "scenarios/ScenarioSupport.h"

using nlohmann::json;
using scenario::Component;
using scenario::Object;
using scenario::Picture;
using scenario::PixelRect;

namespace {

const char* kDecks[] = {"Canvas/DiscLeft", "Canvas/DiscRight"};
const char* kSliders[] = {"Tempo", "Pitch", "Reverb", "Filter"};

// One run of the play screen per language, shared by the tests: a dump and a screenshot.
class LocalizedLabels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* lang : {"English", "French", "Russian", "German", "Japanese"})
            runs_.emplace(lang, scenario::RunScript("frames 2\ndump dump.json\nscreenshot shot.png\n",
                                                    {"--scene", "2", "--lang", lang}));
    }
    static void TearDownTestSuite() { runs_.clear(); }
    static const scenario::Run& RunIn(const std::string& lang) { return runs_.at(lang); }

private:
    static std::map<std::string, scenario::Run> runs_;
};
std::map<std::string, scenario::Run> LocalizedLabels::runs_;

TEST_F(LocalizedLabels, ThePlayScreenSpeaksTheSystemLanguage) {
    struct Case {
        const char* lang;
        const char* code;
        std::vector<std::string> texts;     // tempo, pitch, reverb, filter
        std::vector<std::string> readouts;  // their values at rest, with the language's units
    };
    const Case cases[] = {
        {"Russian", "RU", {"Темп", "Тон", "Реверб", "Фильтр"}, {"0%", "0 пт", "0%", "ВЫКЛ"}},
        {"Japanese", "JP", {"テンポ", "ピッチ", "リバーブ", "フィルター"}, {"0%", "0 半音", "0%", "オフ"}},
        {"German", "DE", {"Tempo", "Tonhöhe", "Hall", "Filter"}, {"0 %", "0 HT", "0 %", "AUS"}},
        // No French texts: English.
        {"French", "EN", {"Tempo", "Pitch", "Reverb", "Filter"}, {"0%", "0 st", "0%", "OFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const scenario::Run& run = RunIn(c.lang);
        EXPECT_EQ(scenario::LogCount(run, "Не найден ключ локализации"), 0);
        const json d = run.dump("dump.json");
        const json& manager = Component(d, "Auto_DLocalizationManager", "DLocalizationManager");
        EXPECT_EQ(manager["language"], c.code);
        EXPECT_EQ(manager["resource"], "Localization");
        EXPECT_GT(manager["keysTotal"].get<int>(), 20);
        for (const char* deck : kDecks)
            for (size_t i = 0; i < 4; ++i) {
                const std::string path = std::string(deck) + "/Mixer/" + kSliders[i] + "Label";
                EXPECT_EQ(Component(d, path, "Text")["text"], c.texts[i]) << path;
                const json& localized = Component(d, path, "DLocalizeMe");
                EXPECT_EQ(localized["text"], c.texts[i]) << path;
                EXPECT_EQ(localized["language"], c.code) << path;
                const std::string value = std::string(deck) + "/Mixer/" + kSliders[i] + "Value";
                EXPECT_EQ(Component(d, value, "SliderReadout")["text"], c.readouts[i]) << value;
            }
    }
}

TEST_F(LocalizedLabels, OnlyTheLabelsChangeOnScreenAndFrenchLooksEnglish) {
    const Picture english = Picture::Load(RunIn("English").folder + "/shot.png");
    ASSERT_EQ(english.width, 1920);
    ASSERT_EQ(english.height, 1080);
    EXPECT_EQ(Picture::Load(RunIn("French").folder + "/shot.png").rgba, english.rgba);

    // The labels sit side by side; a text that ran over its neighbour or out of the mixer
    // panel would change pixels outside its own box.
    const json d = RunIn("English").dump("dump.json");
    std::vector<PixelRect> labels;
    for (const char* deck : kDecks)
        for (const char* slider : kSliders)
            labels.push_back(PixelRect::Of(Object(d, std::string(deck) + "/Mixer/" + slider + "Label")["rect"]));
    // The mute switches' state words change with the language too.
    std::vector<PixelRect> switchLabels;
    for (const char* button : {"Canvas/SoundButton/LabelOn", "Canvas/MusicButton/LabelOn"})
        switchLabels.push_back(PixelRect::Of(Object(d, button)["rect"]));
    // So do the readouts' units.
    for (const char* deck : kDecks)
        for (const char* slider : kSliders)
            switchLabels.push_back(PixelRect::Of(Object(d, std::string(deck) + "/Mixer/" + slider + "Value")["rect"]));
    for (const char* lang : {"Russian", "German", "Japanese"}) {
        SCOPED_TRACE(lang);
        const Picture other = Picture::Load(RunIn(lang).folder + "/shot.png");
        std::vector<int> changedInLabel(labels.size(), 0);
        int changedElsewhere = 0;
        for (int y = 0; y < english.height; ++y)
            for (int x = 0; x < english.width; ++x) {
                const uint8_t* a = english.At(x, y);
                const uint8_t* b = other.At(x, y);
                if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
                bool inLabel = false;
                for (size_t i = 0; i < labels.size(); ++i)
                    if (labels[i].Contains(x, y)) {
                        ++changedInLabel[i];
                        inLabel = true;
                    }
                for (const PixelRect& r : switchLabels) inLabel = inLabel || r.Contains(x, y);
                if (!inLabel) ++changedElsewhere;
            }
        EXPECT_EQ(changedElsewhere, 0);
        // German keeps "Tempo" and "Filter"; every other label changes.
        for (size_t i = 0; i < labels.size(); ++i) {
            const bool same = std::string(lang) == "German" && (i % 4 == 0 || i % 4 == 3);
            if (!same) {
                EXPECT_GT(changedInLabel[i], 20) << "label " << i;
            }
        }
    }
}

}  // namespace
