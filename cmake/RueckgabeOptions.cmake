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
# In the MSVC dialect: no default libraries named in the objects, no
# exceptions, no RTTI.
# Debug information goes into the objects (/Z7) and from there into the PDB
# the linker writes; clang-cl is told to keep build paths and its command
# line out of it, so that the PDB too is the same from any build directory.
# The PDB's source checksums are SHA-256, not MD5.
# Control flow guard (/guard:cf, -mguard=cf): the objects record which of
# their functions have their address taken, for the image's table of valid
# call targets (shell/load_config.cpp).
# Stack cookies: their check lives in the C runtime. clang is asked for the
# weakest protection, which no function here qualifies for, so the code is
# the same as with none, yet no function is marked as exempt from it (as
# /GS- marks every one). A function that came to need a cookie would fail
# the link for the missing cookie rather than go unprotected; the cookie
# must then be writable data, since the loader writes it. cl.exe has no such
# level and keeps /GS-.
if(MSVC)
  set(RUECKGABE_LIBRARY_FLAGS /Zl /EHs-c- /GR- /Brepro /Z7 /ZH:SHA_256 /guard:cf)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND RUECKGABE_LIBRARY_FLAGS /clang:-fstack-protector -gno-codeview-command-line
         /clang:-fdebug-compilation-dir=. /clang:-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=rueckgabe)
  else()
    list(APPEND RUECKGABE_LIBRARY_FLAGS /GS-)
  endif()
else()
  set(RUECKGABE_LIBRARY_FLAGS -fno-exceptions -fno-rtti)
  if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND RUECKGABE_LIBRARY_FLAGS -g -gcodeview -gno-codeview-command-line -fdebug-compilation-dir=.
         -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=rueckgabe "SHELL:-Xclang -gsrc-hash=sha256" -mguard=cf
         -fstack-protector)
  endif()
  if(WIN32 AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
    list(APPEND RUECKGABE_LIBRARY_FLAGS -fno-asynchronous-unwind-tables)
  endif()
endif()

# The architecture by Windows' name for it (CMake's differ between hosts and
# Windows targets) and in the words users read (version resource, kit
# README), and the code paths the composition has there
# (compose/paths.h): x86 (SSE2 and AVX2) on both x86 architectures, arm64
# (NEON), or none, the C library's, on other host CPUs.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86)$")
  set(RUECKGABE_ARCHITECTURE x86)
  set(RUECKGABE_ARCHITECTURE_TEXT "32-bit (x86)")
  set(RUECKGABE_PATHS x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(RUECKGABE_ARCHITECTURE x64)
  set(RUECKGABE_ARCHITECTURE_TEXT "64-bit (x64)")
  set(RUECKGABE_PATHS x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(RUECKGABE_ARCHITECTURE ARM64)
  set(RUECKGABE_ARCHITECTURE_TEXT ARM64)
  set(RUECKGABE_PATHS arm64)
else()
  set(RUECKGABE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  set(RUECKGABE_ARCHITECTURE_TEXT ${CMAKE_SYSTEM_PROCESSOR})
  set(RUECKGABE_PATHS portable)
endif()

# GCC turns the ARM64 fill's block loop, once its byte is known, into a call
# to memset, which the library does not link, and clang-cl does the same to
# loops of a C-runtime-free ARM64 program: freestanding, they call nothing
# they were not asked to.
# Freestanding also drops clang's unwind tables for ARM64 Windows, which
# needs them for every frame that is not a leaf, as x64 does: asked for again.
if(RUECKGABE_PATHS STREQUAL "arm64")
  if(MSVC AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND RUECKGABE_LIBRARY_FLAGS /clang:-ffreestanding /clang:-fasynchronous-unwind-tables)
  elseif(NOT MSVC)
    list(APPEND RUECKGABE_LIBRARY_FLAGS -ffreestanding)
    if(WIN32)
      list(APPEND RUECKGABE_LIBRARY_FLAGS -fasynchronous-unwind-tables)
    endif()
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
