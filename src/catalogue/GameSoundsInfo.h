#pragma once
// The sound catalogue: every genre the decks can play, in display order, with its effect loops,
// and the lock state of every genre and effect (kept in the settings store as "True"/"False").
// Loaded from the resource "GameSoundsInfo" on first use and kept for the life of the process.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/ClipAsset.h"

// A stored lock entry that is neither "True" nor "False" (in any letter case).
class LockFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GameSoundsInfo {
public:
    struct SoundEffect {
        enum class Type { Bass, Drums, Drive, Power, Kick, FX, Pulsing, Click, Atmo, Warp, Voice, Vox };
        static constexpr int kTypeCount = 12;

        Type name = Type::Bass;
        ClipAsset clip;
        bool lockedByDefault = false;

        // The lock key is the kind's text form: one lock per kind across all genres.
        bool LockStatus() const;
        void SetLockStatus(bool locked) const;
    };

    struct Genre {
        std::string name;
        ClipAsset melody;
        ClipAsset preview;
        std::vector<SoundEffect> fxList;
        std::string prefsKey;
        std::string collectionSprite;
        std::string discSprite;
        bool lockedByDefault = false;
        // The tempo its loops are made at, in beats per minute; 0 when the catalogue doesn't say.
        double bpm = 0;

        bool LockStatus() const;
        void SetLockStatus(bool locked) const;
    };

    std::vector<Genre> allGenres;

    // The loaded catalogue; nullptr while the resource is missing (tried again at each call) or
    // when it is no catalogue (reported once, with the file and the position of the fault).
    static GameSoundsInfo* Instance();
    // Replaces the loaded catalogue (tests and tools).
    static void SetInstance(std::unique_ptr<GameSoundsInfo> catalogue);

    // Reads the JSON form. Malformed genres or effects are skipped and every problem is listed
    // in problems, by genre name and field; missing clip or sprite files are listed too (when
    // checkAssets) but keep their entry, and (when checkAssets, as for the shipped catalogue) a
    // genre with fewer effects than the play screen has pads is left out. Returns nullptr when the text isn't a catalogue at all
    // (for text that isn't JSON, the problem names the line and column).
    static std::unique_ptr<GameSoundsInfo> Parse(const std::string& json, std::vector<std::string>* problems,
                                                 bool checkAssets = true);

    const Genre* FindGenre(const std::string& name) const;
};

std::string ToString(GameSoundsInfo::SoundEffect::Type type);
std::optional<GameSoundsInfo::SoundEffect::Type> EffectTypeFromString(const std::string& text);
