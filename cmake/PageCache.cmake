# Writes the page's service worker (cmake -P): the name it keeps the page's
# files under is the project's version and a digest of the files, so that
# every build that changes one is a new name.
#   -DFOLDER=  the built page   -DVERSION=  the project's version
#   -DTEMPLATE= the service worker's template   -DOUTPUT= the service worker
#   -DFILES=   the page's files, ;-separated, as the page names them
# Each file goes in the worker with its digest, which the worker checks
# before it keeps a copy; the folder's own address ("./") is its index.html.
set(digests "")
set(entries "")
foreach(file IN LISTS FILES)
  set(named ${file})
  if(file STREQUAL "./")
    set(named index.html)
  endif()
  file(SHA256 ${FOLDER}/${named} digest)
  string(APPEND digests "${named}:${digest}\n")
  list(APPEND entries "['${file}', '${digest}']")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 12 build)
set(CACHE_NAME "rqpa-${VERSION}-${build}")
list(JOIN entries ", " PAGE_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
