# The README quotes these example files whole, each as the whole of one fenced
# block of its language: fails when one of them is not found in it byte for
# byte.
# usage: cmake -DSOURCE_DIR=... -P check_snippets.cmake
file(READ ${SOURCE_DIR}/README.md readme)
set(snippets
    "examples/c/hello.c c"
    "examples/c/load.c c"
    "examples/python/rueckgabe.py python"
    "examples/node/rueckgabe.js js"
    "examples/go/rueckgabe.go go"
    "examples/rust/rueckgabe.rs rust")
foreach(entry ${snippets})
  separate_arguments(entry)
  list(GET entry 0 snippet)
  list(GET entry 1 language)
  file(READ ${SOURCE_DIR}/${snippet} code)
  string(FIND "${readme}" "\n```${language}\n${code}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not quote ${snippet} as it stands, in a ```${language} block")
  endif()
endforeach()
message(STATUS "README.md quotes every example file whole")
