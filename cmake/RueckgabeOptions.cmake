# Build-wide options, the target architecture's names, and the flags our
# targets are built with: two INTERFACE targets that they link,
#   rueckgabe_library_flags  the library's own code (compose/, shell/)
#   rueckgabe_warning_flags  every C and C++ target of ours (rueckgabe_warnings)
# Their flags are chosen by generator expressions on the conditions named
# below, not by branches.

# A folder whose first configure failed before its compiler was found (the
# toolchain files now stop that earlier) caches the per-build-type flags
# empty, and CMake keeps them once the compiler is there: such a folder
# would build without optimisation.
if(CMAKE_BUILD_TYPE)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  foreach(language IN LISTS languages)
    if("${CMAKE_${language}_FLAGS_${build_type}}" STREQUAL ""
       AND NOT "${CMAKE_${language}_FLAGS_${build_type}_INIT}" MATCHES "^ *$")
      message(FATAL_ERROR "CMAKE_${language}_FLAGS_${build_type} is cached empty in ${CMAKE_BINARY_DIR}, left by a "
                          "configure that failed: configure it afresh (cmake --fresh --preset ..., or remove the "
                          "folder).")
    endif()
  endforeach()
endif()

set(RUECKGABE_SANITIZE "" CACHE STRING "Sanitizers for host builds: address,undefined or thread")
option(RUECKGABE_BENCH "Build the benchmarks" OFF)
option(RUECKGABE_FUZZ "Build the fuzz target (clang)" OFF)
option(RUECKGABE_RELEASE_TESTS "Test scripts/release (builds both Windows architectures)" OFF)

# The architecture: the row of package/architectures that the toolchain
# file took (RUECKGABE_ARCH), or on a host the first whose triple starts
# with its processor. From the row: its word (RUECKGABE_ARCH: archive names),
# Windows' name for it (RUECKGABE_WINDOWS_ARCH; CMake's differ between hosts
# and Windows targets), the composition's code paths (compose/path_table.txt), the
# words users read (version resource, kit README) and the processes that
# load it (kit README); every field as RUECKGABE_ROW_<column>. A CPU without
# a row is named by CMake's word for it and has no code path but the C
# library's.
include(RueckgabeArchitectures)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RUECKGABE_ARCHITECTURES})
if(RUECKGABE_ARCH)
  rueckgabe_architecture(RUECKGABE_ROW word "^${RUECKGABE_ARCH}$")
else()
  rueckgabe_architecture(RUECKGABE_ROW triple "^${CMAKE_SYSTEM_PROCESSOR}-")
endif()
if(RUECKGABE_ROW_FOUND)
  set(RUECKGABE_ARCH ${RUECKGABE_ROW_word})
  set(RUECKGABE_WINDOWS_ARCH ${RUECKGABE_ROW_windows})
  set(RUECKGABE_PATHS ${RUECKGABE_ROW_paths})
  set(RUECKGABE_ARCHITECTURE_TEXT ${RUECKGABE_ROW_text})
  set(RUECKGABE_ARCHITECTURE_PROCESSES ${RUECKGABE_ROW_processes})
  # The row's macro, which clang and GCC predefine for it: a row whose names
  # are not the compiler's target stops here, not in a build for another.
  if(NOT (MSVC AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    include(CheckCXXSourceCompiles)
    check_cxx_source_compiles("#if !defined(${RUECKGABE_ROW_macro})\n#error\n#endif\nint main() { return 0; }"
                              RUECKGABE_DEFINES_${RUECKGABE_ROW_macro})
    if(NOT RUECKGABE_DEFINES_${RUECKGABE_ROW_macro})
      message(FATAL_ERROR "the compiler does not define ${RUECKGABE_ROW_macro}, the macro of the ${RUECKGABE_ROW_word} row "
                          "of package/architectures: it builds for another architecture")
    endif()
  endif()
else()
  string(TOLOWER ${CMAKE_SYSTEM_PROCESSOR} RUECKGABE_ARCH)
  set(RUECKGABE_WINDOWS_ARCH ${CMAKE_SYSTEM_PROCESSOR})
  set(RUECKGABE_PATHS portable)
  set(RUECKGABE_ARCHITECTURE_TEXT ${CMAKE_SYSTEM_PROCESSOR})
  set(RUECKGABE_ARCHITECTURE_PROCESSES "${CMAKE_SYSTEM_PROCESSOR} processes")
endif()

# The compiler's command-line dialect: MSVC (cl.exe, clang-cl) or GNU (GCC,
# clang); CMake 3.25 names it for clang only.
set(RUECKGABE_FRONTEND ${CMAKE_CXX_COMPILER_FRONTEND_VARIANT})
if(NOT RUECKGABE_FRONTEND AND MSVC)
  set(RUECKGABE_FRONTEND MSVC)
elseif(NOT RUECKGABE_FRONTEND)
  set(RUECKGABE_FRONTEND GNU)
endif()

# The conditions, for generator expressions here and in shell/.
set(rueckgabe_msvc_cli "$<STREQUAL:${RUECKGABE_FRONTEND},MSVC>")
set(rueckgabe_gnu_cli "$<STREQUAL:${RUECKGABE_FRONTEND},GNU>")
set(rueckgabe_clang "$<CXX_COMPILER_ID:Clang>")
set(rueckgabe_windows "$<PLATFORM_ID:Windows>")
set(rueckgabe_x86 "$<STREQUAL:${RUECKGABE_WINDOWS_ARCH},x86>")
set(rueckgabe_arm64 "$<STREQUAL:${RUECKGABE_WINDOWS_ARCH},ARM64>")

# Every x86 CPU that runs a supported Windows has SSE2: the baseline of all
# that is built for x86, GoogleTest included. clang-cl's /arch:SSE2 leaves
# the intrinsics' target check unsatisfied on Wine's headers; the GNU
# spelling of the same choice does not.
add_compile_options(
  "$<$<AND:${rueckgabe_x86},$<COMPILE_LANGUAGE:C,CXX>>:$<IF:${rueckgabe_msvc_cli},$<IF:${rueckgabe_clang},/clang:-msse2,/arch:SSE2>,-msse2>>")

# What the library's own code is built with: it links no C runtime, so no
# exceptions and no type information. x64 Windows needs unwind data for every
# frame that is not a leaf (the system walks it for exceptions, debuggers and
# profilers), and that data needs no runtime; 32-bit Windows unwinds by frame
# chains, so there is nothing to emit there.
# In the MSVC dialect: no default libraries named in the objects, no
# exceptions, no RTTI.
# Debug information goes into the objects (/Z7) and from there into the PDB
# the linker writes; clang is told to keep build paths and its command line
# out of it, so that the PDB too is the same from any build directory. The
# PDB's source checksums are SHA-256, not MD5.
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
# GCC turns the ARM64 fill's block loop, once its byte is known, into a call
# to memset, which the library does not link, and clang-cl does the same to
# loops of a C-runtime-free ARM64 program: freestanding, they call nothing
# they were not asked to. Freestanding also drops clang's unwind tables for
# ARM64 Windows, which needs them for every frame that is not a leaf, as x64
# does: asked for again.
set(msvc_flags /Zl /EHs-c- /GR- /Brepro /Z7 /ZH:SHA_256 /guard:cf)
set(clang_cl_flags /clang:-fstack-protector -gno-codeview-command-line /clang:-fdebug-compilation-dir=.
                   /clang:-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=rueckgabe)
set(cl_exe_flags /GS-)
set(clang_cl_arm64_flags /clang:-ffreestanding /clang:-fasynchronous-unwind-tables)
set(gnu_flags -fno-exceptions -fno-rtti)
set(mingw_clang_flags -g -gcodeview -gno-codeview-command-line -fdebug-compilation-dir=.
                      -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=rueckgabe "SHELL:-Xclang -gsrc-hash=sha256" -mguard=cf
                      -fstack-protector)
set(msvc "${rueckgabe_msvc_cli}")
set(gnu "${rueckgabe_gnu_cli}")
set(clang "${rueckgabe_clang}")
set(windows "${rueckgabe_windows}")
set(arm64 "${rueckgabe_arm64}")
set(library_flags
    "$<${msvc}:${msvc_flags}>"
    "$<$<AND:${msvc},${clang}>:${clang_cl_flags}>"
    "$<$<AND:${msvc},$<NOT:${clang}>>:${cl_exe_flags}>"
    "$<${gnu}:${gnu_flags}>"
    "$<$<AND:${gnu},${windows},${clang}>:${mingw_clang_flags}>"
    "$<$<AND:${gnu},${windows},${rueckgabe_x86}>:-fno-asynchronous-unwind-tables>"
    "$<$<AND:${msvc},${clang},${arm64}>:${clang_cl_arm64_flags}>"
    "$<$<AND:${gnu},${arm64}>:-ffreestanding>"
    "$<$<AND:${gnu},${arm64},${windows}>:-fasynchronous-unwind-tables>")
# C++ only: the DLL's target compiles its version resource too.
add_library(rueckgabe_library_flags INTERFACE)
target_compile_options(rueckgabe_library_flags INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${library_flags}>")

if(RUECKGABE_SANITIZE)
  add_compile_options(-fsanitize=${RUECKGABE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${RUECKGABE_SANITIZE})
endif()

set(gnu_warnings
    -Wall -Wextra -Wpedantic -Werror
    -Wconversion -Wsign-conversion -Wshadow -Wcast-align
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wundef)
add_library(rueckgabe_warning_flags INTERFACE)
target_compile_options(rueckgabe_warning_flags INTERFACE
                       "$<$<COMPILE_LANGUAGE:C,CXX>:$<IF:${msvc},/W4;/WX,${gnu_warnings}>>"
                       "$<$<COMPILE_LANGUAGE:CXX>:$<IF:${msvc},/permissive-,-Wnon-virtual-dtor;-Wold-style-cast>>")
unset(msvc)
unset(gnu)
unset(clang)
unset(windows)
unset(arm64)

# The EC half of an ARM64X build (cmake/msvc-clang-cl-arm64x.cmake): the
# compiler's later --target wins over the toolchain's native one; cl.exe
# (windows-arm64x-cl) takes /arm64EC.
add_library(rueckgabe_arm64ec_flags INTERFACE)
if(RUECKGABE_ARM64X)
  target_compile_options(rueckgabe_arm64ec_flags INTERFACE
                         "$<IF:$<CXX_COMPILER_ID:Clang>,--target=${RUECKGABE_ARM64EC_TARGET},/arm64EC>")
endif()

function(rueckgabe_warnings target)
  target_link_libraries(${target} PRIVATE rueckgabe_warning_flags)
endfunction()
