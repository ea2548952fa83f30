# How the game's libraries are declared: one library a layer, or a device,
# with its files listed, linked only to the libraries below it.
#
#   rqpa_library(NAME [INTERFACE] [SOURCES FILE...] HEADERS FILE...
#                [PUBLIC LIBRARY...] [PRIVATE LIBRARY...])
#
# Files are named from the folder of the CMakeLists.txt that declares the
# library. PUBLIC names the libraries whose headers the library's headers
# include, PRIVATE those that only its sources include.
#
# A library's headers are seen only by the library itself and by what links
# it, so an include of a layer above fails to build: each library has an
# include folder of its own in the build tree, which holds a link to each of
# its headers under the header's path from src/ (core/bout.h), and no
# library sees src/ itself. A header left out of HEADERS is seen by nothing.
#
# The compiler looks for a quoted name beside the including file first,
# though, and ".." leaves any include folder: so every include of src/ names
# its header from src/, which cmake/CheckIncludes.cmake checks before any
# library is compiled and again whenever a file of src/ changes. The build
# fails where it does not hold.
include(${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake)
list(TRANSFORM rqpa_written_kinds PREPEND ${PROJECT_SOURCE_DIR}/src/ OUTPUT_VARIABLE rqpa_written_patterns)
file(GLOB_RECURSE rqpa_written_files CONFIGURE_DEPENDS ${rqpa_written_patterns})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/includes.checked
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${PROJECT_SOURCE_DIR}/src -DSTAMP=${CMAKE_BINARY_DIR}/includes.checked
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake
  DEPENDS ${rqpa_written_files} ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake
  COMMENT "Checking that every include of src/ names its header from src/"
  VERBATIM)
add_custom_target(rqpa_includes ALL DEPENDS ${CMAKE_BINARY_DIR}/includes.checked)

function(rqpa_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "" "SOURCES;HEADERS;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "rqpa_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header IN LISTS arg_HEADERS)
    set(file ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "rqpa_library(${name}): no header ${file}")
    endif()
    get_filename_component(link_folder ${root}/${folder}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${link_folder})
    file(CREATE_LINK ${file} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()

  if(arg_INTERFACE)
    if(arg_SOURCES OR arg_PRIVATE)
      message(FATAL_ERROR "rqpa_library(${name}): an INTERFACE library has headers alone")
    endif()
    add_library(${name} INTERFACE ${arg_HEADERS})
    add_dependencies(${name} rqpa_includes)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
  else()
    add_library(${name} STATIC ${arg_SOURCES} ${arg_HEADERS})
    add_dependencies(${name} rqpa_includes)
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  endif()
endfunction()
