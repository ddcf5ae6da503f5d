# Included by the toolchain files, ahead of project()'s compiler checks. A
# configure that fails on a missing compiler still caches the per-build-type
# flags, empty (no compiler, no defaults), and keeps them once the compiler
# is there: the folder then configures and builds without a word, and
# without optimisation. Failing here, before any check, caches nothing of
# the kind.
# usage: rueckgabe_require_tools(TOOL...): a full path, or a name looked up
# in PATH as CMake looks up a compiler.
function(rueckgabe_require_tools)
  set(missing "")
  foreach(tool IN LISTS ARGN)
    if(IS_ABSOLUTE "${tool}")
      if(NOT EXISTS "${tool}" OR IS_DIRECTORY "${tool}")
        list(APPEND missing "${tool}")
      endif()
    else()
      # A set variable would stop the search.
      unset(found)
      find_program(found NAMES "${tool}" NO_CACHE)
      if(NOT found)
        list(APPEND missing "${tool}")
      endif()
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "This build's tools are missing (${missing}): run scripts/setup (as root), which installs "
                        "them, then configure again.")
  endif()
endfunction()
