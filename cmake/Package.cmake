# The desktop install (`cmake --install`) and the Debian package (`cpack -G DEB`, made by
# scripts/package.sh): the program, its scenes, the menu entry, the icons, the catalogue's
# metainfo, the manual page, the licence and the changelog, under the prefix. docs/release.md
# tells what is in the package and why.
# Included by the top CMakeLists.txt once the program is declared; GNUInstallDirs is in already.

set(KESTRELMARK_APP_ID com.kestrelmark.Kestrelmark)
set(KESTRELMARK_PACKAGE_MAINTAINER "The Kestrelmark developers <developers@kestrelmark.app>"
    CACHE STRING "The package's maintainer, as Debian writes one: a name and an address in <>")
if(NOT KESTRELMARK_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "KESTRELMARK_PACKAGE_MAINTAINER is a name and an address, such as "
                      "\"Ann Smith <ann@example.org>\", not \"${KESTRELMARK_PACKAGE_MAINTAINER}\"")
endif()
# Debian's python3 draws the icons, as scripts/web.sh's does the site's.
find_program(KESTRELMARK_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(generated ${CMAKE_BINARY_DIR}/install)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

# The program and what it reads at run time: its scenes, which it finds from its own folder.
install(TARGETS kestrelmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack's, `cmake --install --strip`) drops the compilers' notes as well,
# as Debian's own packages do.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestrelmark\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(DIRECTORY scenes/ DESTINATION ${KESTRELMARK_INSTALL_SCENES_DIR} FILES_MATCHING PATTERN "*.json")

# The menu entry and the software catalogue's entry; the metainfo carries the version.
install(FILES data/${KESTRELMARK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(data/${KESTRELMARK_APP_ID}.metainfo.xml.in ${generated}/${KESTRELMARK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${KESTRELMARK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons: the site's, drawn by the same script at the desktop's sizes, and as a drawing.
set(icon_sizes 48 64 128 256)
set(icons ${generated}/icons/hicolor/scalable/apps/${KESTRELMARK_APP_ID}.svg)
foreach(size IN LISTS icon_sizes)
  list(APPEND icons ${generated}/icons/hicolor/${size}x${size}/apps/${KESTRELMARK_APP_ID}.png)
endforeach()
set(icon_script ${CMAKE_SOURCE_DIR}/backends/web/shell/icons.py)
add_custom_command(OUTPUT ${icons}
                   COMMAND ${KESTRELMARK_PYTHON3} ${icon_script} --desktop ${KESTRELMARK_APP_ID} ${generated}/icons
                   DEPENDS ${icon_script}
                   COMMENT "Drawing the desktop's icons" VERBATIM)
install(DIRECTORY ${generated}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The manual page, written from the option table by kestrelmark-manpage, and compressed as
# Debian's manuals are (gzip -9, no name or time in the header, so that builds repeat).
add_executable(kestrelmark-manpage programs/ManPageMain.cpp)
target_link_libraries(kestrelmark-manpage PRIVATE kestrelmark_cli)
set(man_page ${generated}/man/kestrelmark.1)
add_custom_command(OUTPUT ${man_page} ${man_page}.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/man
                   COMMAND kestrelmark-manpage ${KESTRELMARK_RELEASE_DATE} ${man_page}
                   COMMAND gzip -9nkf ${man_page}
                   DEPENDS kestrelmark-manpage
                   COMMENT "Writing the manual page" VERBATIM)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence and the changelog in the documentation folder, as Debian wants them: the licence
# in the machine-readable copyright format (Debian names MIT's text "Expat"), the changelog
# compressed.
file(STRINGS LICENSE licence_lines)
set(licence_text "")
set(started OFF)
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Permission is hereby granted")
    set(started ON)
  endif()
  if(started)
    if(line STREQUAL "")
      string(APPEND licence_text " .\n")
    else()
      string(APPEND licence_text " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT started)
  message(FATAL_ERROR "LICENSE holds no MIT licence text (\"Permission is hereby granted ...\")")
endif()
# Debian's copyright file names the years: from the project's first to the release's.
string(SUBSTRING "${KESTRELMARK_RELEASE_DATE}" 0 4 release_year)
set(copyright_years 2026)
if(release_year GREATER 2026)
  set(copyright_years 2026-${release_year})
endif()
file(WRITE ${generated}/doc/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Kestrelmark\n"
     "Upstream-Contact: ${KESTRELMARK_PACKAGE_MAINTAINER}\n\n"
     "Files: *\n"
     "Copyright: ${copyright_years} the Kestrelmark developers\n"
     "License: Expat\n"
     "${licence_text}")
execute_process(COMMAND date -u -R -d "${KESTRELMARK_RELEASE_DATE}" OUTPUT_VARIABLE KESTRELMARK_RELEASE_TIME
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(data/changelog.in ${generated}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${generated}/doc/changelog.gz
                   COMMAND gzip -9nkf ${generated}/doc/changelog
                   DEPENDS ${generated}/doc/changelog VERBATIM)
install(FILES ${generated}/doc/copyright ${generated}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(kestrelmark_install_files ALL DEPENDS ${icons} ${man_page}.gz ${generated}/doc/changelog.gz)

# The Debian package. Its dependencies are computed from what the program links
# (dpkg-shlibdeps, Debian 12's package names), plus what it loads at run time rather than
# links, which no tool can see: that list is this one, kept here alone.
#   fonts-dejavu-core: DejaVu Sans, found through fontconfig at start-up.
#   libmosquitto1: the live feed's MQTT library, loaded (dlopen) when live scores start
#     (backends/mqtt/Libmosquitto.h), 1.6 or later for MQTT 5.
#   libflite1: flite and its voice, loaded when the umpire's call is first said aloud
#     (backends/desktop/FliteVoice.cpp).
# A library the program comes to load on demand goes here too, by its Debian package.
set(KESTRELMARK_RUN_TIME_DEPENDS "fonts-dejavu-core, libmosquitto1 (>= 1.6), libflite1")

# The package's file, where the tests have cpack make it: named as Debian names packages.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE KESTRELMARK_PACKAGE_ARCHITECTURE
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(KESTRELMARK_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(KESTRELMARK_PACKAGE_FILE
    ${KESTRELMARK_PACKAGE_DIR}/kestrelmark_${PROJECT_VERSION}_${KESTRELMARK_PACKAGE_ARCHITECTURE}.deb)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrelmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrelmark developers")
set(CPACK_PACKAGE_CONTACT "${KESTRELMARK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "table tennis scoreboard for an umpire or a player")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Kestrelmark keeps the score of a table tennis match for whoever taps after\n"
    "every rally: it sets up the match (singles or doubles, names, 1, 3, 5 or 7\n"
    "sets, the toss), keeps the score with service changes, deuce and a set\n"
    "clock, reminds the umpire of the change of ends and of set and match point,\n"
    "resumes a match after a crash, archives the matches played and shares the\n"
    "final result. It scores with the mouse, the keyboard, a presentation\n"
    "clicker or a gamepad, and can publish the score to a live board.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KESTRELMARK_PACKAGE_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KESTRELMARK_RUN_TIME_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
