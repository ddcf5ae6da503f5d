# The README quotes these example files whole: fails when one of them is not
# found in it byte for byte.
# usage: cmake -DSOURCE_DIR=... -P check_snippets.cmake
file(READ ${SOURCE_DIR}/README.md readme)
foreach(snippet examples/node/rueckgabe.js examples/go/rueckgabe.go examples/rust/rueckgabe.rs)
  file(READ ${SOURCE_DIR}/${snippet} code)
  string(FIND "${readme}" "\n${code}```" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not quote ${snippet} as it stands")
  endif()
endforeach()
message(STATUS "README.md quotes every example file whole")
