# Build-wide options and the warning set every target of ours gets.

set(RUECKGABE_SANITIZE "" CACHE STRING "Sanitizers for host builds: address,undefined or thread")
option(RUECKGABE_BENCH "Build the benchmarks" OFF)
option(RUECKGABE_FUZZ "Build the fuzz target (clang)" OFF)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  # Every x86 CPU that runs a supported Windows has SSE2.
  add_compile_options(-msse2)
endif()

if(RUECKGABE_SANITIZE)
  add_compile_options(-fsanitize=${RUECKGABE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${RUECKGABE_SANITIZE})
endif()

set(RUECKGABE_WARNINGS
    -Wall -Wextra -Wpedantic -Werror
    -Wconversion -Wsign-conversion -Wshadow -Wcast-align -Wnon-virtual-dtor
    -Wold-style-cast -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wundef)

function(rueckgabe_warnings target)
  target_compile_options(${target} PRIVATE ${RUECKGABE_WARNINGS})
endfunction()
