# What an installation holds, for `make install` (cmake --install) and the
# Debian package (cpack) alike. Under the prefix:
#   bin/rqpa, bin/rqpa-window        the launchers (data/launcher.in)
#   libexec/rqpa/                    the games they start
#   share/games/rqpa/highscor.rqp    the starter record, the package's own:
#                                    never a folder the game plays in
#   share/man/man6/                  the manual page, for both programs
#   share/applications/, share/icons/   the window's desktop entry and icon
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
