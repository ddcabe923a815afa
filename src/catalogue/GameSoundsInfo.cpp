/*
 * Turns the JSON sound catalogue into genres with their effect loops and keeps the one copy that
 * Instance hands out. Instance loads the text on demand, passes it to Parse, logs the problems
 * Parse collected and caches the result. A text refused as a whole sets a flag that stops further
 * reads until SetInstance clears it. Lock states are not held in the catalogue: a query goes to
 * the settings store and falls back on the entry's default only when the key is absent.
 */
#include "catalogue/GameSoundsInfo.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/audio/AudioClipLibrary.h"
#include "platform/core/Log.h"
#include "platform/services/Paths.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/services/Resources.h"

using engine::Log;
using engine::PlayerPrefs;
using Type = GameSoundsInfo::SoundEffect::Type;

namespace {

// The position is the enum value, so the order must follow Type: index 5 is "FX" in both
// directions. The same text is the spelling the catalogue uses and the lock key, so changing a
// word orphans locks already stored under it.
constexpr std::array<const char*, GameSoundsInfo::SoundEffect::kTypeCount> kTypeNames = {
    "Bass", "Drums", "Drive", "Power", "Kick", "FX", "Pulsing", "Click", "Atmo", "Warp", "Voice", "Vox"};

// Returns the owning pointer by reference, so that Instance can fill it and SetInstance can
// replace it. As a function-local static it is constructed on the first call, whatever the order
// of other static objects.
std::unique_ptr<GameSoundsInfo>& instance() {
    static std::unique_ptr<GameSoundsInfo> catalogue;
    return catalogue;
}

// Set once the catalogue file was read and found to be no catalogue: it is not read (nor
// reported) again in this run.
bool& rejected() {
    static bool value = false;
    return value;
}

// "line 3, column 18: syntax error ..." from the parser's message.
std::string syntaxProblem(const nlohmann::json::parse_error& e, const std::string& text) {
    const std::string what = e.what();
    const size_t at = what.find("at line ");
    if (at != std::string::npos) return "not valid JSON " + what.substr(at);
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char can hold for bytes outside ASCII.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Only an absent key yields the default. A stored "TRUE" reads as locked, while "1" raises
// LockFormatError, so whoever asks for a lock status must expect that exception.
bool readLock(const std::string& key, bool lockedByDefault) {
    if (!PlayerPrefs::HasKey(key)) return lockedByDefault;
    const std::string stored = PlayerPrefs::GetString(key, "");
    const std::string text = lower(stored);
    if (text == "true") return true;
    if (text == "false") return false;
    throw LockFormatError("String '" + stored + "' under '" + key + "' was not recognized as a valid Boolean.");
}

void writeLock(const std::string& key, bool locked) { PlayerPrefs::SetString(key, locked ? "True" : "False"); }

// Field readers that say what is wrong, by genre and field.
struct EntryReader {
    // Held by reference, so a reader must not outlive the parsed JSON.
    const nlohmann::json& object;
    std::string where;
    std::vector<std::string>* problems;
    // Goes false at the first problem and never back. Callers read all the fields first and test
    // it once, so a single pass lists several faults of the same entry.
    bool ok = true;

    void problem(const std::string& text) {
        ok = false;
        if (problems) problems->push_back(where + ": " + text);
    }
    std::string text(const char* field) {
        auto it = object.find(field);
        if (it == object.end()) {
            problem(std::string("missing field '") + field + "'");
            return "";
        }
        if (!it->is_string() || it->get<std::string>().empty()) {
            problem(std::string("field '") + field + "' must be a non-empty string");
            return "";
        }
        return it->get<std::string>();
    }
    bool flag(const char* field) {
        auto it = object.find(field);
        if (it == object.end() || !it->is_boolean()) {
            problem(std::string("field '") + field + "' must be true or false");
            return false;
        }
        return it->get<bool>();
    }
    // An optional positive number; 0 when absent. A wrong one is listed and reads as absent.
    double positive(const char* field, double largest) {
        auto it = object.find(field);
        if (it == object.end()) return 0;
        // The problem is pushed directly, not through problem(), which would clear ok and drop the
        // whole genre over an optional field. With a largest of 999, 999 is accepted while 0 and
        // 1000 are refused.
        if (!it->is_number() || !(it->get<double>() > 0) || it->get<double>() > largest) {
            if (problems)
                problems->push_back(where + ": field '" + field + "' must be a number above 0 and at most " +
                                    std::to_string(static_cast<int>(largest)) + "; it is left out");
            return 0;
        }
        return it->get<double>();
    }
};

void checkClip(const std::string& where, const char* field, const std::string& clip,
               std::vector<std::string>* problems) {
    if (!clip.empty() && !engine::AudioClipLibrary::Exists(clip) && problems)
        problems->push_back(where + ": field '" + field + "': clip '" + clip + "' not found");
}

void checkSprite(const std::string& where, const char* field, const std::string& sprite,
                 std::vector<std::string>* problems) {
    if (!sprite.empty() && !engine::Paths::FindAsset("sprites/" + sprite, {".svg", ".png"}) && problems)
        problems->push_back(where + ": field '" + field + "': sprite '" + sprite + "' not found");
}

}  // namespace

std::string ToString(Type type) { return kTypeNames[static_cast<size_t>(type)]; }

std::optional<Type> EffectTypeFromString(const std::string& text) {
    // The match is exact, letter case included: "FX" gives Type::FX, "fx" gives nullopt.
    for (size_t i = 0; i < kTypeNames.size(); ++i)
        if (text == kTypeNames[i]) return static_cast<Type>(i);
    return std::nullopt;
}

bool GameSoundsInfo::SoundEffect::LockStatus() const { return readLock(ToString(name), lockedByDefault); }
void GameSoundsInfo::SoundEffect::SetLockStatus(bool locked) const { writeLock(ToString(name), locked); }
// The key comes from the catalogue entry, so genres that give the same prefsKey share one lock.
bool GameSoundsInfo::Genre::LockStatus() const { return readLock(prefsKey, lockedByDefault); }
void GameSoundsInfo::Genre::SetLockStatus(bool locked) const { writeLock(prefsKey, locked); }

// The result points into allGenres, so adding genres or destroying the catalogue invalidates it.
const GameSoundsInfo::Genre* GameSoundsInfo::FindGenre(const std::string& name) const {
    for (const Genre& g : allGenres)
        if (g.name == name) return &g;
    return nullptr;
}

std::unique_ptr<GameSoundsInfo> GameSoundsInfo::Parse(const std::string& text, std::vector<std::string>* problems,
                                                      bool checkAssets) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        if (problems) problems->push_back(syntaxProblem(e, text));
        return nullptr;
    }
    // The order of the tests matters: operator[] with a text key throws on an array, and on an
    // object it would insert a missing key.
    if (!json.is_object() || !json.contains("genres") || !json["genres"].is_array()) {
        if (problems) problems->push_back("not a catalogue (expected an object with a \"genres\" array)");
        return nullptr;
    }
    auto catalogue = std::make_unique<GameSoundsInfo>();
    int index = 0;
    for (const auto& entry : json["genres"]) {
        // Counted before any check, so the number in a message is the entry's place in the file,
        // starting at 1, even when earlier entries were skipped.
        ++index;
        if (!entry.is_object()) {
            if (problems) problems->push_back("genre #" + std::to_string(index) + ": not an object");
            continue;
        }
        const std::string label = entry.contains("name") && entry["name"].is_string()
                                      ? "genre '" + entry["name"].get<std::string>() + "'"
                                      : "genre #" + std::to_string(index);
        EntryReader r{entry, label, problems};
        Genre g;
        g.name = r.text("name");
        g.melody = ClipAsset(r.text("melody"));
        g.preview = ClipAsset(r.text("preview"));
        g.prefsKey = r.text("prefsKey");
        g.collectionSprite = r.text("collectionSprite");
        g.discSprite = r.text("discSprite");
        g.lockedByDefault = r.flag("lockedByDefault");
        g.bpm = r.positive("bpm", 999);
        if (!entry.contains("fxList") || !entry["fxList"].is_array()) r.problem("field 'fxList' must be an array");
        if (!r.ok) continue;
        // Only genres already accepted are searched: the first valid holder of a name wins, and a
        // name whose earlier holder was dropped is free again.
        if (catalogue->FindGenre(g.name)) {
            if (problems) problems->push_back(label + ": field 'name': the name is used twice");
            continue;
        }
        int fxIndex = 0;
        for (const auto& fx : entry["fxList"]) {
            ++fxIndex;
            EntryReader fr{fx, label + " fxList #" + std::to_string(fxIndex), problems};
            if (!fx.is_object()) {
                fr.problem("not an object");
                continue;
            }
            SoundEffect effect;
            const std::string kind = fr.text("name");
            auto type = EffectTypeFromString(kind);
            if (!kind.empty() && !type) fr.problem("field 'name': '" + kind + "' is not an effect kind");
            effect.clip = ClipAsset(fr.text("clip"));
            effect.lockedByDefault = fr.flag("lockedByDefault");
            if (!fr.ok) continue;
            // Safe to dereference only after the ok test: an empty kind failed in text() and an
            // unknown one was reported above, so type holds a value here.
            effect.name = *type;
            if (checkAssets) checkClip(fr.where, "clip", effect.clip.name(), problems);
            g.fxList.push_back(std::move(effect));
        }
        // Skipped effects count against the genre: of 12 entries with one malformed, 11 remain and
        // the whole genre goes. A longer list passes.
        if (checkAssets && g.fxList.size() < static_cast<size_t>(SoundEffect::kTypeCount)) {
            // The play screen gives every pad the effect at its index: a shorter list can't play.
            if (problems)
                problems->push_back(label + ": field 'fxList': " + std::to_string(g.fxList.size()) +
                                    " effects, the play screen's pads need " +
                                    std::to_string(SoundEffect::kTypeCount) + "; the genre is left out");
            continue;
        }
        // Must run before g is moved into the catalogue below, since these checks still read its
        // names.
        if (checkAssets) {
            checkClip(label, "melody", g.melody.name(), problems);
            checkClip(label, "preview", g.preview.name(), problems);
            checkSprite(label, "collectionSprite", g.collectionSprite, problems);
            checkSprite(label, "discSprite", g.discSprite, problems);
        }
        catalogue->allGenres.push_back(std::move(g));
    }
    return catalogue;
}

GameSoundsInfo* GameSoundsInfo::Instance() {
    auto& cached = instance();
    if (cached || rejected()) return cached.get();
    // Missing: tried again at each access, but said once.
    static bool reportedMissing = false;
    const std::optional<std::string> found = engine::Resources::FindText("GameSoundsInfo");
    if (!found) {
        if (!reportedMissing) {
            std::string roots;
            for (const std::string& root : engine::Paths::AssetRoots()) roots += (roots.empty() ? "" : ", ") + root;
            Log::Error("Sound catalogue GameSoundsInfo.json not found (looked in " + roots +
                       "); the decks have no genres and the pads no effects");
        }
        reportedMissing = true;
        return nullptr;
    }
    auto text = engine::Resources::LoadText("GameSoundsInfo");
    // The rejected flag stays unset here, so the next access tries the file again.
    if (!text) return nullptr;  // unreadable: logged by Resources
    const std::string file = *found;
    std::vector<std::string> problems;
    cached = Parse(*text, &problems);
    // Set only when Parse returned nothing. A catalogue that merely lost some genres is kept, even
    // if none remain.
    rejected() = !cached;
    for (const auto& p : problems) Log::Error("Sound catalogue " + file + ": " + p);
    return cached.get();
}

// Destroys the previous catalogue, so pointers obtained from Instance or FindGenre before this
// call dangle. Passing nullptr makes the next Instance call read the resource again.
void GameSoundsInfo::SetInstance(std::unique_ptr<GameSoundsInfo> catalogue) {
    instance() = std::move(catalogue);
    rejected() = false;
}
