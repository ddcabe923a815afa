/*
 * Decides whether a string is a valid key name: one lowercase letter or digit, a function key, or
 * a listed word.
 */
#include "platform/core/KeyNames.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace engine {

bool IsKeyName(std::string_view name) {
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        return std::islower(c) || std::isdigit(c);
    }
    // A lone "f" was already accepted as a letter.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (char c : name.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            number = number * 10 + (c - '0');
        }
        // "f12" gives 1 * 10 + 2 = 12 and passes; "f13" is out of range, and "f01" fails on its
        // leading zero.
        return number >= 1 && number <= 12 && name[1] != '0';
    }
    static constexpr std::array<std::string_view, 14> kNamed{
        "minus", "equals", "semicolon", "comma", "period", "slash", "question",
        "space", "return", "tab",    "backspace", "left",  "right", "up"};
    for (std::string_view known : kNamed)
        if (name == known) return true;
    return name == "down";
}

}  // namespace engine
