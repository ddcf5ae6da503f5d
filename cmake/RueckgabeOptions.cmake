# Build-wide options and the warning set every target of ours gets.

set(RUECKGABE_SANITIZE "" CACHE STRING "Sanitizers for host builds: address,undefined or thread")
option(RUECKGABE_BENCH "Build the benchmarks" OFF)
option(RUECKGABE_FUZZ "Build the fuzz target (clang)" OFF)
option(RUECKGABE_RELEASE_TESTS "Test scripts/release (builds both Windows architectures)" OFF)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  # Every x86 CPU that runs a supported Windows has SSE2.
  if(MSVC AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang-cl's /arch:SSE2 leaves the intrinsics' target check unsatisfied
    # on Wine's headers; the GNU spelling of the same choice does not.
    add_compile_options(/clang:-msse2)
  elseif(MSVC)
    add_compile_options(/arch:SSE2)
  else()
    add_compile_options(-msse2)
  endif()
endif()

# What the library's own code is built with: it links no C runtime, so no
# exceptions and no type information. x64 Windows needs unwind data for every
# frame that is not a leaf (the system walks it for exceptions, debuggers and
# profilers), and that data needs no runtime; 32-bit Windows unwinds by frame
# chains, so there is nothing to emit there.
# In the MSVC dialect: no stack cookies (their check lives in the C runtime),
# no default libraries named in the objects, no exceptions, no RTTI.
# Debug information goes into the objects (/Z7) and from there into the PDB
# the linker writes; clang-cl is told to keep build paths and its command
# line out of it, so that the PDB too is the same from any build directory.
if(MSVC)
  set(RUECKGABE_LIBRARY_FLAGS /GS- /Zl /EHs-c- /GR- /Brepro /Z7)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND RUECKGABE_LIBRARY_FLAGS -gno-codeview-command-line /clang:-fdebug-compilation-dir=.
         /clang:-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=rueckgabe)
  endif()
else()
  set(RUECKGABE_LIBRARY_FLAGS -fno-exceptions -fno-rtti)
  if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND RUECKGABE_LIBRARY_FLAGS -g -gcodeview -gno-codeview-command-line -fdebug-compilation-dir=.
         -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=rueckgabe)
  endif()
  if(WIN32 AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
    list(APPEND RUECKGABE_LIBRARY_FLAGS -fno-asynchronous-unwind-tables)
  endif()
endif()

if(RUECKGABE_SANITIZE)
  add_compile_options(-fsanitize=${RUECKGABE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${RUECKGABE_SANITIZE})
endif()

if(MSVC)
  set(RUECKGABE_WARNINGS /W4 /WX /permissive-)
else()
  set(RUECKGABE_WARNINGS
      -Wall -Wextra -Wpedantic -Werror
      -Wconversion -Wsign-conversion -Wshadow -Wcast-align -Wnon-virtual-dtor
      -Wold-style-cast -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wundef)
endif()

function(rueckgabe_warnings target)
  target_compile_options(${target} PRIVATE ${RUECKGABE_WARNINGS})
endfunction()
