# The archives the README and docs/releasing.md list, each as a row of its
# table of downloads, are those scripts/release makes: one for each row of
# package/architectures and the VBA kit, each once. Fails naming the page
# and what it lists.
# usage: cmake -DSOURCE_DIR=... -DVERSION=... -P check_archive_list.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RueckgabeArchitectures.cmake)
rueckgabe_architecture_column(words word)
list(APPEND words vba)
list(SORT words)
foreach(entry "README.md|${VERSION}" "docs/releasing.md|VERSION")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 page)
  list(GET entry 1 version)
  string(REPLACE "." "[.]" version "${version}")
  file(STRINGS ${SOURCE_DIR}/${page} rows REGEX "^[|] `rueckgabe-${version}-[a-z0-9]+[.]zip` [|]")
  set(listed)
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^[|] `rueckgabe-${version}-([a-z0-9]+)[.]zip`.*" "\\1" word "${row}")
    list(APPEND listed ${word})
  endforeach()
  list(SORT listed)
  if(NOT listed STREQUAL words)
    message(FATAL_ERROR "${page} lists the archives '${listed}', scripts/release makes '${words}' "
                        "(package/architectures and the VBA kit)")
  endif()
endforeach()
message(STATUS "README.md and docs/releasing.md list the archives package/architectures makes")
