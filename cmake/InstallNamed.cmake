cmake_policy(VERSION 3.25)
# Run as the game is installed (cmake --install, cpack): the files that
# name the installation's folders, made for the prefix installed under,
# then installed as any file is (DESTDIR included).
set(prefix "${CMAKE_INSTALL_PREFIX}")
# The launchers hold the folders' names between single quotes.
if(prefix MATCHES "'")
  message(FATAL_ERROR "the installation's folder may not hold a single quote: ${prefix}")
endif()
set(STARTER "${prefix}/${RQPA_DATA_DIR}/highscor.rqp")
set(PREFIX "${prefix}")
set(GAME_DIR "${prefix}/${RQPA_GAME_DIR}")
set(PROJECT_VERSION "${RQPA_VERSION}")

# Compressed as Debian keeps manual pages and changelogs: no name, no time.
function(rqpa_compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE zipped)
  if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endfunction()

# A folder of this installation's own: two may run from one build at once.
string(RANDOM LENGTH 12 tag)
set(made "${RQPA_BINARY_DIR}/installing-${tag}")
file(MAKE_DIRECTORY "${made}")

# Under /usr, as Debian keeps games, the commands go in /usr/games.
set(commands "${prefix}/${RQPA_BIN_DIR}")
if(prefix STREQUAL "/usr")
  set(commands /usr/games)
endif()
set(COMMANDS "${commands}")
foreach(PROGRAM IN LISTS RQPA_PROGRAMS)
  set(GAME "${prefix}/${RQPA_GAME_DIR}/${PROGRAM}")
  configure_file("${RQPA_SOURCE_DIR}/data/launcher.in" "${made}/${PROGRAM}" @ONLY)
  file(INSTALL DESTINATION "${commands}" TYPE PROGRAM FILES "${made}/${PROGRAM}")
endforeach()

# The manual page; the window's is the same page.
configure_file("${RQPA_SOURCE_DIR}/data/rqpa.6.in" "${made}/rqpa.6" @ONLY)
rqpa_compress("${made}/rqpa.6")
set(pages "${made}/rqpa.6.gz")
if("rqpa-window" IN_LIST RQPA_PROGRAMS)
  file(CREATE_LINK rqpa.6.gz "${made}/rqpa-window.6.gz" SYMBOLIC)
  list(APPEND pages "${made}/rqpa-window.6.gz")
  configure_file("${RQPA_SOURCE_DIR}/data/rqpa.desktop.in" "${made}/rqpa.desktop" @ONLY)
  file(INSTALL DESTINATION "${prefix}/${RQPA_SHARE_DIR}/applications" TYPE FILE FILES "${made}/rqpa.desktop")
endif()
file(INSTALL DESTINATION "${prefix}/${RQPA_SHARE_DIR}/man/man6" TYPE FILE FILES ${pages})

# What Debian asks of every package's documentation: the copyright and the
# changelog.
configure_file("${RQPA_SOURCE_DIR}/data/changelog.in" "${made}/changelog" @ONLY)
rqpa_compress("${made}/changelog")
file(INSTALL DESTINATION "${prefix}/${RQPA_SHARE_DIR}/doc/rqpa" TYPE FILE
     FILES "${made}/changelog.gz" "${RQPA_SOURCE_DIR}/data/copyright")
file(REMOVE_RECURSE "${made}")
