#pragma once
// The play screen's keyboard: a key for every control (KeyShortcuts on the screen manager, so
// the keys act only while the screen itself answers the back key), and the list of them in a
// help popup, Canvas/HelpOverlay, that "?" or F1 opens and closes. The same table feeds the
// help, the README and the manual page (`quorvix-dj --help`).

#include <string>
#include <vector>

namespace engine {
class GameObject;
}  // namespace engine

class GameManager;
class PlayScreenManager;
class RecordingUnit;

namespace playscreen {

struct KeyHelpRow {
    const char* keys;     // as printed on the keys
    const char* textKey;  // what they do, in the interface texts
    const char* english;  // the same in English, for --help
};
const std::vector<KeyHelpRow>& PlayKeyRows();

void BuildPlayKeys(engine::GameObject& canvas, PlayScreenManager& screen, GameManager& manager,
                   RecordingUnit& recorder);

}  // namespace playscreen
