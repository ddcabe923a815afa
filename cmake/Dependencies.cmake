# Every library the project uses, as imported targets. All come from Debian packages
# (scripts/setup.sh installs them); nothing is vendored or downloaded.
if(EMSCRIPTEN)
    include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
    return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2       REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_TTF   REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SNDFILE    REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SOXR       REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(AUBIO      REQUIRED IMPORTED_TARGET aubio)
pkg_check_modules(SQLITE3    REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PUGIXML    REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(EBUR128    REQUIRED IMPORTED_TARGET libebur128)
pkg_check_modules(PNG        REQUIRED IMPORTED_TARGET libpng)

find_package(nlohmann_json 3 REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# LAME ships no pkg-config file.
find_library(MP3LAME_LIBRARY mp3lame REQUIRED)
find_path(MP3LAME_INCLUDE_DIR lame/lame.h REQUIRED)
add_library(mp3lame::mp3lame UNKNOWN IMPORTED)
set_target_properties(mp3lame::mp3lame PROPERTIES
    IMPORTED_LOCATION "${MP3LAME_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${MP3LAME_INCLUDE_DIR}")

# espeak-ng ships a pkg-config file on Debian 12, but only a library; the loop
# generator uses it for the voice chops.
pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
