# The README and docs/calling.md quote these example files whole, each as the
# whole of one fenced block of its language: fails when one of them is not
# found there byte for byte.
# usage: cmake -DSOURCE_DIR=... -P check_snippets.cmake
set(snippets
    "README.md examples/c/hello.c c"
    "docs/calling.md examples/c/load.c c"
    "docs/calling.md examples/python/rueckgabe.py python"
    "docs/calling.md examples/node/rueckgabe.js js"
    "docs/calling.md examples/go/rueckgabe.go go"
    "docs/calling.md examples/rust/rueckgabe.rs rust")
foreach(entry ${snippets})
  separate_arguments(entry)
  list(GET entry 0 page)
  list(GET entry 1 snippet)
  list(GET entry 2 language)
  file(READ ${SOURCE_DIR}/${page} text)
  file(READ ${SOURCE_DIR}/${snippet} code)
  string(FIND "${text}" "\n```${language}\n${code}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${page} does not quote ${snippet} as it stands, in a ```${language} block")
  endif()
endforeach()
message(STATUS "README.md and docs/calling.md quote every example file whole")
