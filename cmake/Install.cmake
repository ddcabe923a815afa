# Installing as a desktop program, and the Debian package (scripts/package.sh):
#   bin/quorvix-dj
#   share/quorvix-dj/                 assets and the generated audio (found from bin/ by the program)
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/man/man1/
include(GNUInstallDirs)

set(QDJ_APP_ID example.quorvix.dj)
set(QDJ_RELEASE_DATE 2026-12-24)  # of PROJECT_VERSION, for the AppStream release entry
set(QDJ_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(QDJ_ICON_SVG ${QDJ_SOURCE_ASSETS}/sprites/app_icon.svg)
set(QDJ_INSTALL_ASSETS ${CMAKE_INSTALL_DATADIR}/quorvix-dj)
# Build-time programs run here even in sanitizer builds, where leak reports would fail them.
set(QDJ_RUN_TOOL ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)

# ---- the program and its assets ---------------------------------------------------------------
install(TARGETS quorvix-dj RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The loop patterns and sound recipes are inputs of the build, not of the program.
install(DIRECTORY ${QDJ_SOURCE_ASSETS}/ DESTINATION ${QDJ_INSTALL_ASSETS}
        PATTERN README.md EXCLUDE
        PATTERN loops EXCLUDE
        PATTERN sounds EXCLUDE)
install(DIRECTORY ${QDJ_GENERATED_ASSETS}/ DESTINATION ${QDJ_INSTALL_ASSETS} OPTIONAL)

# ---- menu entry and AppStream metadata ------------------------------------------------------------
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/${QDJ_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/${QDJ_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${QDJ_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${QDJ_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# ---- icons: the app icon SVG, rendered at the usual hicolor sizes ------------------------------
set(icon_files)
foreach(size IN LISTS QDJ_ICON_SIZES)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${QDJ_APP_ID}.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${QDJ_RUN_TOOL} $<TARGET_FILE:iconrender> ${QDJ_ICON_SVG} ${size} ${png}
        DEPENDS iconrender ${QDJ_ICON_SVG}
        COMMENT "Rendering the ${size}x${size} icon"
        VERBATIM)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(app_icons ALL DEPENDS ${icon_files})
install(FILES ${QDJ_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QDJ_APP_ID}.svg)

# ---- manual page, from the program's --help --------------------------------------------------------
find_program(QDJ_HELP2MAN help2man)
if(QDJ_HELP2MAN)
    set(man ${CMAKE_BINARY_DIR}/man/quorvix-dj.1)
    add_custom_command(
        OUTPUT ${man}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${QDJ_RUN_TOOL} ${QDJ_HELP2MAN} --no-info --section 1
                --name "two turntable decks, effect pads and a mix recorder"
                --output ${man} $<TARGET_FILE:quorvix-dj>
        COMMAND gzip -9nf ${man}
        DEPENDS quorvix-dj
        COMMENT "Writing the manual page from --help"
        VERBATIM)
    add_custom_target(man_page ALL DEPENDS ${man}.gz)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "help2man not found: no manual page (see scripts/packages.txt)")
endif()

# ---- the Debian package ------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvix-dj)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvix)
set(CPACK_PACKAGE_CONTACT "Quorvix DJ developers <dj@quorvix.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-screen DJ toy: two turntable decks, effect pads and a mix recorder")
set(CPACK_PACKAGE_DESCRIPTION
    "Pick a genre for each of two turntable decks, play and scratch the records, blend them with\n"
    "the crossfader, pitch and filter sliders, layer effect pads on top, and record the mix.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvix.example/dj)
# The shared libraries' packages come from dpkg-shlibdeps; the fonts are found at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-droid-fallback")
include(CPack)
