#pragma once
// Clip names of the interface sounds (generated at build time from assets/sounds/interface.txt).

namespace InterfaceSoundNames {

inline constexpr const char* CLICK = "ui_click";
inline constexpr const char* PAD_ON = "ui_pad_on";
inline constexpr const char* PAD_OFF = "ui_pad_off";
inline constexpr const char* LOCKED = "ui_locked";
inline constexpr const char* MENU_MUSIC = "menu_music";

inline constexpr const char* ALL[] = {CLICK, PAD_ON, PAD_OFF, LOCKED, MENU_MUSIC};

}  // namespace InterfaceSoundNames
