/*
 * Gives the interface clips compile-time names, so a misspelt constant fails to compile where a
 * misspelt string would only fail at run time.
 */
#pragma once
// Clip names of the interface sounds (generated at build time from assets/sounds/interface.txt).

namespace InterfaceSoundNames {

inline constexpr const char* CLICK = "ui_click";
inline constexpr const char* PAD_ON = "ui_pad_on";
inline constexpr const char* PAD_OFF = "ui_pad_off";
inline constexpr const char* LOCKED = "ui_locked";
inline constexpr const char* RECORD_ON = "ui_record_on";
inline constexpr const char* RECORD_OFF = "ui_record_off";
inline constexpr const char* POPUP_OPEN = "ui_popup_open";
inline constexpr const char* POPUP_CLOSE = "ui_popup_close";
inline constexpr const char* MENU_MUSIC = "menu_music";

// Lists each constant above once; a new name has to appear here too for loops over ALL to reach
// it.
inline constexpr const char* ALL[] = {CLICK,      PAD_ON,     PAD_OFF,     LOCKED,    RECORD_ON,
                                      RECORD_OFF, POPUP_OPEN, POPUP_CLOSE, MENU_MUSIC};

}  // namespace InterfaceSoundNames
