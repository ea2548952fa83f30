# What an installation holds, for `make install` (cmake --install) and the
# Debian package (cpack) alike. Under the prefix:
#   bin/rqpa, bin/rqpa-window        the launchers (data/launcher.in); under
#                                    /usr, games/ as Debian keeps games
#   libexec/rqpa/                    the games they start
#   share/games/rqpa/highscor.rqp    the starter record, the package's own:
#                                    never a folder the game plays in
#   share/man/man6/                  the manual page, for both programs
#   share/applications/, share/icons/   the window's desktop entry and icon
#   share/doc/rqpa/                  the copyright and the changelog
# The launchers, the manual page and the desktop entry name the folders of
# the prefix they are installed under, so they are made as they are
# installed (cmake/InstallNamed.cmake), whatever prefix the build was
# configured with.
include(GNUInstallDirs)
set(RQPA_GAME_DIR ${CMAKE_INSTALL_LIBEXECDIR}/rqpa)
set(RQPA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/rqpa)

set(rqpa_programs rqpa)
if(TARGET rqpa-window)
  list(APPEND rqpa_programs rqpa-window)
endif()
install(TARGETS ${rqpa_programs} RUNTIME DESTINATION ${RQPA_GAME_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/highscor.rqp DESTINATION ${RQPA_DATA_DIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(TARGET rqpa_icon)
  install(FILES ${CMAKE_BINARY_DIR}/rqpa.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
endif()
install(CODE "
  set(RQPA_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(RQPA_BINARY_DIR \"${CMAKE_BINARY_DIR}\")
  set(RQPA_PROGRAMS \"${rqpa_programs}\")
  set(RQPA_VERSION \"${PROJECT_VERSION}\")
  set(RQPA_GAME_DIR \"${RQPA_GAME_DIR}\")
  set(RQPA_DATA_DIR \"${RQPA_DATA_DIR}\")
  set(RQPA_BIN_DIR \"${CMAKE_INSTALL_BINDIR}\")
  set(RQPA_SHARE_DIR \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallNamed.cmake)

# Everything the installation copies out of the build folder.
add_custom_target(rqpa_installables)
add_dependencies(rqpa_installables ${rqpa_programs})
if(TARGET rqpa_icon)
  add_dependencies(rqpa_installables rqpa_icon)
endif()

# make deb: the same installation as a Debian package, under /usr. The
# libraries the programs link give the dependencies (dpkg-shlibdeps); the
# terminal game opens SDL2 only to sound, so SDL2 is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rqpa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "RQPA developers <rqpa@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-2.0-0)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn-based professional-wrestling game in the DOS manner")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Create a wrestler of the Rattle's Quarry Wrestling Federation and climb a
ladder of seven opponents, one main event at a time, while two announcers
call every move from ringside. A defeat ends the run, and the furthest run
is kept in a score record of the player's own.

It plays full screen in a terminal with colours and sound, as plain text
for scripts and screen readers, and in a window with the exact pixels of
the old screens.")
include(CPack)
