// Checks the designers' data shipped in assets/: the sound catalogue, the sprites it and the
// scenes name, and the localization resource. These files are edited by hand, so the checks
// look for the mistakes a hand edit makes: a typo in a clip or sprite name, a missing
// translation, a lock key that collides with another setting, an SVG the rasteriser can't draw.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kAssets = QDJ_SOURCE_ASSETS;
const fs::path kSprites = kAssets / "sprites";

// The effect kinds in enumeration order; entry i of every fxList belongs to effect pad i.
const std::vector<std::string> kEffectKinds = {"Bass", "Drums",   "Drive", "Power", "Kick",  "FX",
                                               "Pulsing", "Click", "Atmo",  "Warp",  "Voice", "Vox"};
const std::set<std::string> kLockedKinds = {"Atmo", "Warp", "Voice", "Vox"};
constexpr size_t kOpenGenres = 3;

const std::vector<std::string> kLanguages = {"EN", "RU", "CN", "JP", "DE", "PT"};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class CatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(kAssets / "GameSoundsInfo.json");
        ASSERT_TRUE(in) << "assets/GameSoundsInfo.json is missing";
        catalogue = json::parse(in);  // throws (and fails the suite) on malformed JSON
    }
    static const json& Genres() { return catalogue.at("genres"); }
    static json catalogue;
};
json CatalogueTest::catalogue;

TEST_F(CatalogueTest, GenresHaveEveryFieldAndDistinctNames) {
    ASSERT_TRUE(Genres().is_array());
    // The right deck's default is the second genre.
    ASSERT_GE(Genres().size(), 2u);
    std::set<std::string> names;
    for (const json& g : Genres()) {
        for (const char* field : {"name", "melody", "preview", "prefsKey", "collectionSprite", "discSprite"}) {
            ASSERT_TRUE(g.contains(field) && g[field].is_string()) << field << " in " << g.dump();
            EXPECT_FALSE(g[field].get<std::string>().empty()) << field << " in " << g.dump();
        }
        ASSERT_TRUE(g.contains("lockedByDefault") && g["lockedByDefault"].is_boolean()) << g.dump();
        ASSERT_TRUE(g.contains("fxList") && g["fxList"].is_array()) << g.dump();
        // Decks find their genre again by exact name, so a duplicate would be unreachable.
        EXPECT_TRUE(names.insert(g["name"].get<std::string>()).second) << "duplicate genre " << g["name"];
    }
}

TEST_F(CatalogueTest, EveryGenreHasTheTwelveEffectKindsInOrder) {
    for (const json& g : Genres()) {
        const json& fx = g.at("fxList");
        ASSERT_EQ(fx.size(), kEffectKinds.size()) << g["name"];
        for (size_t i = 0; i < fx.size(); ++i) {
            ASSERT_TRUE(fx[i].contains("name") && fx[i].contains("clip") && fx[i].contains("lockedByDefault"))
                << fx[i].dump();
            EXPECT_EQ(fx[i]["name"], kEffectKinds[i]) << g["name"] << " pad " << i;
            EXPECT_TRUE(fx[i]["clip"].is_string());
            EXPECT_TRUE(fx[i]["lockedByDefault"].is_boolean());
        }
    }
}

TEST_F(CatalogueTest, LockDefaults) {
    for (size_t i = 0; i < Genres().size(); ++i) {
        const json& g = Genres()[i];
        EXPECT_EQ(g["lockedByDefault"].get<bool>(), i >= kOpenGenres) << g["name"];
        for (const json& fx : g["fxList"]) {
            EXPECT_EQ(fx["lockedByDefault"].get<bool>(), kLockedKinds.count(fx["name"].get<std::string>()) == 1)
                << g["name"] << " " << fx["name"];
        }
    }
}

// Lock states share the settings store with the decks, the mute switches, the consent flag and
// the effect kinds' own lock keys (the bare kind names); a genre key equal to any of them would
// make one setting overwrite another.
TEST_F(CatalogueTest, GenreLockKeysAreDistinctAndCollideWithNoOtherSetting) {
    std::set<std::string> taken = {"Genre_LEFT",  "Genre_RIGHT", "IsPlaying_LEFT",       "IsPlaying_RIGHT",
                                   "Mute_Sounds", "Mute_Music",  "PrivacyPolicyAccepted"};
    taken.insert(kEffectKinds.begin(), kEffectKinds.end());
    for (const json& g : Genres()) {
        const std::string key = g["prefsKey"];
        EXPECT_TRUE(taken.insert(key).second) << "prefsKey " << key << " of " << g["name"] << " is already used";
    }
}

// Clips are rendered at build time as <id>_melody, <id>_preview and <id>_<kind in lower case>.
TEST_F(CatalogueTest, ClipNamesFollowTheGeneratorsNaming) {
    std::set<std::string> ids;
    for (const json& g : Genres()) {
        const std::string melody = g["melody"];
        ASSERT_TRUE(EndsWith(melody, "_melody")) << melody;
        const std::string id = melody.substr(0, melody.size() - std::string("_melody").size());
        ASSERT_FALSE(id.empty());
        EXPECT_TRUE(ids.insert(id).second) << "two genres share the clip prefix " << id;
        EXPECT_EQ(g["preview"], id + "_preview");
        for (const json& fx : g["fxList"]) {
            EXPECT_EQ(fx["clip"], id + "_" + Lower(fx["name"])) << g["name"];
        }
    }
}

std::vector<std::string> ReferencedClips(const json& genres) {
    std::vector<std::string> clips;
    for (const json& g : genres) {
        clips.push_back(g["melody"]);
        clips.push_back(g["preview"]);
        for (const json& fx : g["fxList"]) clips.push_back(fx["clip"]);
    }
    return clips;
}

TEST_F(CatalogueTest, GeneratedClipFilesExistForEveryReference) {
    const fs::path audio = fs::path(QDJ_GENERATED_ASSETS) / "audio";
    if (!fs::is_directory(audio)) GTEST_SKIP() << "no generated audio in " << audio;
    std::set<std::string> stems;
    for (const auto& entry : fs::directory_iterator(audio)) {
        if (entry.is_regular_file()) stems.insert(entry.path().stem().string());
    }
    for (const std::string& clip : ReferencedClips(Genres())) {
        EXPECT_EQ(stems.count(clip), 1u) << "clip " << clip << " not found in " << audio;
    }
}

// A deck's beats per minute and a sync across genres read the catalogue's tempo: it must be the
// tempo the genre's loops are generated at (the pattern file's `tempo`).
TEST_F(CatalogueTest, EveryGenreCarriesTheTempoItsLoopsAreMadeAt) {
    const std::regex tempoLine(R"(^tempo\s*=\s*([0-9]+))");
    for (const json& g : Genres()) {
        const std::string melody = g["melody"];
        const std::string id = melody.substr(0, melody.find('_'));
        std::ifstream pattern(kAssets / "loops" / (id + ".txt"));
        ASSERT_TRUE(pattern) << "no pattern file for " << id;
        int tempo = 0;
        for (std::string line; std::getline(pattern, line);) {
            std::smatch m;
            if (std::regex_search(line, m, tempoLine)) {
                tempo = std::stoi(m[1]);
                break;
            }
        }
        ASSERT_GT(tempo, 0) << id << ": the pattern file names no tempo";
        ASSERT_TRUE(g.contains("bpm") && g["bpm"].is_number()) << g["name"] << " has no bpm";
        EXPECT_EQ(g["bpm"].get<double>(), tempo) << g["name"];
    }
}

// ---------------------------------------------------------------------------------------------
// Sprites

struct Raster {
    int w = 0, h = 0;
    bool anyOpaque = false;
    std::string error;
};

Raster Rasterise(const fs::path& svg) {
    Raster r;
    SDL_Surface* loaded = IMG_Load(svg.string().c_str());
    if (!loaded) {
        r.error = IMG_GetError();
        return r;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    r.w = s->w;
    r.h = s->h;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h && !r.anyOpaque; ++y) {
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            if (row[x * 4 + 3] > 0) {
                r.anyOpaque = true;
                break;
            }
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return r;
}

std::vector<fs::path> AllSprites() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSprites)) {
        if (entry.path().extension() == ".svg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(CatalogueTest, EverySpriteReferenceResolvesToAnSvg) {
    for (const json& g : Genres()) {
        for (const char* field : {"discSprite", "collectionSprite"}) {
            const fs::path file = kSprites / (g[field].get<std::string>() + ".svg");
            EXPECT_TRUE(fs::is_regular_file(file)) << field << " of " << g["name"] << ": " << file;
        }
    }
}

TEST(SpriteTest, EverySpriteRasterisesToAVisibleImage) {
    const auto files = AllSprites();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const Raster r = Rasterise(file);
        EXPECT_TRUE(r.error.empty()) << file.filename() << ": " << r.error;
        EXPECT_GT(r.w, 0) << file.filename();
        EXPECT_GT(r.h, 0) << file.filename();
        EXPECT_TRUE(r.anyOpaque) << file.filename() << " rasterises to a fully transparent image";
    }
}

// The deck's touch ring ends at 0.42 of the record image's height from its centre: the drawn
// record must end there too, or a touch on its visible rim would do nothing.
TEST(SpriteTest, RecordsEndWhereTheTouchRingEnds) {
    for (const fs::path& file : AllSprites()) {
        const std::string name = file.stem().string();
        if (name.rfind("disc_", 0) != 0 || name == "disc_held_ring" || name == "disc_shine") continue;
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        ASSERT_NE(loaded, nullptr) << name;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        SDL_LockSurface(s);
        // The farthest visible pixel from the centre along the middle row and column.
        const int cx = s->w / 2, cy = s->h / 2;
        int reach = 0;
        auto alpha = [&](int x, int y) { return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3]; };
        for (int d = 0; d < cx; ++d)
            if (alpha(cx + d, cy) > 8 || alpha(cx - d - 1, cy) > 8 || alpha(cx, cy + d) > 8 || alpha(cx, cy - d - 1) > 8)
                reach = d + 1;
        SDL_UnlockSurface(s);
        EXPECT_NEAR(static_cast<double>(reach) / s->h, 0.42, 0.01) << name;
        SDL_FreeSurface(s);
    }
}

// The rasteriser draws a gradient whose coordinates are unitless bounding-box fractions as one
// flat colour, and it ignores filters, masks, clip paths and text. Each of these renders
// without an error but looks wrong, so they are caught here instead.
TEST(SpriteTest, SvgsUseOnlyWhatTheRasteriserDraws) {
    const std::regex gradient(R"(<(linear|radial)Gradient\b[^>]*>)");
    const std::regex coordinate(R"re(\b(x1|y1|x2|y2|cx|cy|r|fx|fy)="([^"]*)")re");
    const std::regex unsupported(R"(<(filter|mask|clipPath|text|use|style|image)\b)");
    for (const fs::path& file : AllSprites()) {
        const std::string text = ReadFile(file);
        EXPECT_FALSE(std::regex_search(text, unsupported)) << file.filename() << " uses an unsupported element";
        for (auto g = std::sregex_iterator(text.begin(), text.end(), gradient); g != std::sregex_iterator(); ++g) {
            const std::string tag = g->str();
            if (tag.find("userSpaceOnUse") != std::string::npos) continue;
            for (auto c = std::sregex_iterator(tag.begin(), tag.end(), coordinate); c != std::sregex_iterator(); ++c) {
                EXPECT_TRUE(EndsWith((*c)[2].str(), "%"))
                    << file.filename() << ": gradient coordinate " << c->str() << " must be a percentage";
            }
        }
    }
}

// The layouts are written from the sprite list; a sprite that is not in it is invisible to them.
TEST(SpriteTest, EverySpriteIsListedInTheSpriteReadme) {
    const std::string readme = ReadFile(kSprites / "README.md");
    ASSERT_FALSE(readme.empty()) << "assets/sprites/README.md is missing";
    for (const fs::path& file : AllSprites()) {
        const std::string name = file.stem().string();
        const bool listed = readme.find("`" + name + "`") != std::string::npos ||
                            (name.rfind("disc_", 0) == 0 && readme.find("`disc_<id>`") != std::string::npos) ||
                            (name.rfind("collection_", 0) == 0 && readme.find("`collection_<id>`") != std::string::npos);
        EXPECT_TRUE(listed) << name << " is not listed in assets/sprites/README.md";
    }
}

// ---------------------------------------------------------------------------------------------
// Localization

// Every key the code and the scenes look up, and where.
struct KeyUse {
    const char* key;
    const char* where;
};
const KeyUse kKeys[] = {
    {"header_text", "consent window header"},
    {"main_text", "consent window text"},
    {"main_text_policy", "consent window policy link"},
    {"button_ok", "consent window OK button"},
    {"can_share", "recorder: conversion done toast"},
    {"save_error", "recorder: conversion failed toast"},
    {"share", "recorder: share text"},
    {"convert_msg", "conversion popup"},
    {"unlock_genre_msg", "rewarded unlock popup, genre"},
    {"unlock_effect_msg", "rewarded unlock popup, effect"},
    {"button_yes", "yes/no popup"},
    {"button_no", "yes/no popup"},
    {"video_skipped", "rewarded video skipped toast"},
    {"video_error", "rewarded video failed toast"},
    {"collection_title", "genre collection popup"},
    {"app_title", "start screen"},
    {"button_play", "start screen"},
    {"button_more_games", "start screen"},
    {"button_privacy", "start screen"},
    {"sound_on", "sound settings button"},
    {"sound_off", "sound settings button"},
    {"music_on", "music settings button"},
    {"music_off", "music settings button"},
    {"label_tempo", "mixer slider label"},
    {"label_pitch", "mixer slider label"},
    {"label_reverb", "mixer slider label"},
    {"label_filter", "mixer slider label"},
    {"permission_storage", "storage permission dialog"},
    {"ad_label", "simulated ads"},
    {"ad_skip", "simulated rewarded video"},
};

class LocalizationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        parsed = doc.load_file((kAssets / "Localization.xml").string().c_str());
    }
    static pugi::xml_node Root() { return doc.document_element(); }
    static pugi::xml_document doc;
    static pugi::xml_parse_result parsed;
};
pugi::xml_document LocalizationTest::doc;
pugi::xml_parse_result LocalizationTest::parsed;

TEST_F(LocalizationTest, ParsesAndTheFirstEntryDeclaresExactlyTheSixLanguages) {
    ASSERT_TRUE(parsed) << parsed.description() << " at offset " << parsed.offset;
    const pugi::xml_node first = Root().find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    ASSERT_TRUE(first);
    // Any other attribute on the first entry would become an extra key part, and every lookup by
    // the bare key would miss.
    std::vector<std::string> attributes;
    for (const pugi::xml_attribute a : first.attributes()) attributes.push_back(a.name());
    EXPECT_EQ(attributes, kLanguages);
}

TEST_F(LocalizationTest, EveryKeyHasANonEmptyTextInEveryLanguage) {
    ASSERT_TRUE(parsed);
    for (const KeyUse& use : kKeys) {
        const pugi::xml_node entry = Root().child(use.key);
        ASSERT_TRUE(entry) << "missing key " << use.key << " (" << use.where << ")";
        for (const std::string& lang : kLanguages) {
            const pugi::xml_attribute text = entry.attribute(lang.c_str());
            EXPECT_TRUE(text) << use.key << " has no " << lang;
            EXPECT_STRNE(text.value(), "") << use.key << " is empty in " << lang;
        }
    }
}

TEST_F(LocalizationTest, EntriesAreUniqueAndHoldNoCharactersTheDictionaryReEscapes) {
    ASSERT_TRUE(parsed);
    std::set<std::string> names;
    for (const pugi::xml_node entry : Root().children()) {
        if (entry.type() != pugi::node_element) continue;
        // A duplicate is dropped by the dictionary, so its texts would never show.
        EXPECT_TRUE(names.insert(entry.name()).second) << "duplicate key " << entry.name();
        for (const pugi::xml_attribute a : entry.attributes()) {
            // The dictionary hands '&', '<' and '>' back as entity references, and rich-text
            // labels would take '<' for a tag: none of them belongs in a text.
            const std::string value = a.value();
            EXPECT_EQ(value.find_first_of("&<>"), std::string::npos) << entry.name() << " " << a.name();
        }
    }
}

}  // namespace
