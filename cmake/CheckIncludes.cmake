# Every include of the game's sources names its header from src/
# (console/screen.h), and nothing else reaches a header:
#
#   cmake -DFOLDER=SRC [-DSTAMP=FILE] -P CheckIncludes.cmake
#
# A library sees only its own headers and its links' (cmake/Libraries.cmake),
# but the compiler looks for a quoted name beside the including file before
# any include folder, and a path with ".." or from the root leaves every
# include folder. So "../screens/title.h" from core/, "../core/game_state.h"
# from console/, or "file_calls.h" from a source beside the console's
# file_calls.h, builds although the library may not see the header. Refused
# here, in every file of FOLDER:
#   - a name through "." or "..", or from the root;
#   - a quoted name found beside the file (named from src/, it is not);
#   - a name made by a macro, which this check cannot read.
# Lines continued by a backslash and comments inside the directive are read
# as the compiler reads them. STAMP is touched when every include passes.
#
# Included, it names the kinds of file it reads, for the build to know
# which files it depends on.

set(rqpa_written_kinds *.h *.hh *.hpp *.inc *.c *.cc *.cpp *.cxx)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

if(NOT IS_DIRECTORY "${FOLDER}")
  message(FATAL_ERROR "CheckIncludes: no folder ${FOLDER}")
endif()
list(TRANSFORM rqpa_written_kinds PREPEND "${FOLDER}/" OUTPUT_VARIABLE patterns)
file(GLOB_RECURSE files LIST_DIRECTORIES false ${patterns})
list(SORT files)
get_filename_component(top "${FOLDER}" DIRECTORY)

set(refusals "")
foreach(file IN LISTS files)
  file(READ "${file}" text)
  # The text's semicolons and brackets would cut CMake's lists: they are
  # read as commas and parentheses, which no rule below looks for.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REGEX REPLACE "\\\\\r?\n" "" text "${text}")
  string(REGEX MATCHALL "\n[ \t]*(#|%:)[^\n]*" directives "\n${text}")
  get_filename_component(folder "${file}" DIRECTORY)
  file(RELATIVE_PATH shown "${top}" "${file}")
  foreach(directive IN LISTS directives)
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " line "${directive}")
    string(REGEX REPLACE "//.*" "" line "${line}")
    if(NOT line MATCHES "^\n[ \t]*(#|%:)[ \t]*(include_next|include|import)([^A-Za-z0-9_].*)?$")
      continue()
    endif()
    string(STRIP "${CMAKE_MATCH_3}" named)
    string(STRIP "${directive}" said)
    if(named MATCHES "^\"([^\"]*)\"")
      set(name "${CMAKE_MATCH_1}")
      set(quoted TRUE)
    elseif(named MATCHES "^<([^>]*)>")
      set(name "${CMAKE_MATCH_1}")
      set(quoted FALSE)
    else()
      list(APPEND refusals "${shown}: ${said}: a header named by a macro, to be named from src/")
      continue()
    endif()
    if(name MATCHES "^/" OR name MATCHES "^[A-Za-z]:" OR name MATCHES "\\\\")
      list(APPEND refusals "${shown}: ${said}: a header named from the root, to be named from src/")
    elseif(name MATCHES "(^|/)\\.\\.?(/|$)")
      list(APPEND refusals "${shown}: ${said}: a header named through . or .., to be named from src/")
    elseif(quoted AND EXISTS "${folder}/${name}" AND NOT IS_DIRECTORY "${folder}/${name}")
      file(RELATIVE_PATH from_src "${FOLDER}" "${folder}/${name}")
      list(APPEND refusals "${shown}: ${said}: found beside the file, where the compiler looks first, to be named from src/ (${from_src})")
    endif()
  endforeach()
endforeach()

if(refusals)
  foreach(refusal IN LISTS refusals)
    message(NOTICE "${refusal}")
  endforeach()
  list(LENGTH refusals count)
  message(FATAL_ERROR "${count} includes would reach headers past the libraries' include folders")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
