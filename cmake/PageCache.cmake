# Writes the page's service worker (cmake -P): the name it keeps the page's
# files under is the project's version and a digest of the files, so that
# every build that changes one is a new name.
#   -DFOLDER=  the built page   -DVERSION=  the project's version
#   -DTEMPLATE= the service worker's template   -DOUTPUT= the service worker
#   -DFILES=   the page's files, ;-separated, as the page names them
set(digests "")
foreach(file IN LISTS FILES)
  if(NOT file STREQUAL "./")
    file(SHA256 ${FOLDER}/${file} digest)
    string(APPEND digests "${file}:${digest}\n")
  endif()
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 12 build)
set(CACHE_NAME "rqpa-${VERSION}-${build}")
list(TRANSFORM FILES PREPEND "'")
list(TRANSFORM FILES APPEND "'")
list(JOIN FILES ", " PAGE_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
