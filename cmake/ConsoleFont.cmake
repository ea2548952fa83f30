# The console fonts the built-in glyphs come from, in order of preference, and
# the arguments for tools/make_console_font.cpp that name them. The build
# takes the glyphs from the installed files; the programs need none of them.

set(RQPA_FONT_FOLDER /usr/share/consolefonts CACHE PATH "Folder of the PSF console fonts for the built-in glyphs")
set(RQPA_FONTS_8x16 Uni2-VGA16 Lat15-VGA16 FullGreek-VGA16)
set(RQPA_FONTS_8x8 Uni2-VGA8 Lat15-VGA8 FullGreek-VGA8)

# Sets ARGUMENTS to the font tool's arguments and FILES to the font files. A
# glyph height without a font stops the build, with the words of OTHERWISE.
function(rqpa_console_font_arguments arguments_var files_var otherwise)
  set(arguments)
  set(files)
  foreach(height 16 8)
    list(APPEND arguments --height ${height})
    set(found_one FALSE)
    foreach(font ${RQPA_FONTS_8x${height}})
      set(file ${RQPA_FONT_FOLDER}/${font}.psf.gz)
      if(EXISTS ${file})
        list(APPEND arguments ${file})
        list(APPEND files ${file})
        set(found_one TRUE)
      endif()
    endforeach()
    if(NOT found_one)
      message(FATAL_ERROR "No 8x${height} console font in ${RQPA_FONT_FOLDER} (Debian: console-setup-linux); "
                          "${otherwise}")
    endif()
  endforeach()
  set(${arguments_var} ${arguments} PARENT_SCOPE)
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()
