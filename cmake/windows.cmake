# Shared by the Windows toolchain files (mingw-gcc, mingw-clang,
# msvc-clang-cl): the target architecture, named by its word in
# package/architectures in the cache variable RUECKGABE_ARCH, which the
# presets set, and LLVM's folder. Every other name of the architecture is
# that row's.
set(RUECKGABE_ARCH "" CACHE STRING "The target architecture's word in package/architectures (x86, x64, arm64, ...)")
include(${CMAKE_CURRENT_LIST_DIR}/RueckgabeArchitectures.cmake)
rueckgabe_architecture(row word "^${RUECKGABE_ARCH}$")
if(RUECKGABE_ARCH STREQUAL "" OR NOT row_FOUND)
  rueckgabe_architecture_column(words word)
  string(REPLACE ";" ", " words "${words}")
  message(FATAL_ERROR "RUECKGABE_ARCH is '${RUECKGABE_ARCH}': set it to a word of package/architectures, one of "
                      "${words} (the presets do)")
endif()
# Debian 12's LLVM (scripts/setup), unless a toolchain file that includes
# this one names another first.
set(RUECKGABE_DEBIAN_LLVM_DIR /usr/lib/llvm-19)
set(RUECKGABE_LLVM_DIR ${RUECKGABE_DEBIAN_LLVM_DIR} CACHE PATH
    "LLVM's folder: clang, lld and the tools that make and read images")
include(${CMAKE_CURRENT_LIST_DIR}/require-tools.cmake)
# The compiler checks' projects read this file again, and need both.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RUECKGABE_ARCH RUECKGABE_LLVM_DIR)
set(CMAKE_SYSTEM_NAME Windows)
# The row's names for the target: its MinGW triple, CMake's processor, and
# the names llvm-dlltool (-m) and lld-link or link.exe (/MACHINE) give it.
set(RUECKGABE_TRIPLE ${row_triple})
set(CMAKE_SYSTEM_PROCESSOR ${row_processor})
set(RUECKGABE_DLLTOOL_MACHINE ${row_dlltool})
set(RUECKGABE_LINK_MACHINE ${row_link})
set(RUECKGABE_WINE ${row_wine})

set(CMAKE_FIND_ROOT_PATH /usr/${RUECKGABE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages of our own callers may be installed anywhere.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(RUECKGABE_GTEST_SOURCE /usr/src/googletest)
set(RUECKGABE_LLVM_DLLTOOL ${RUECKGABE_LLVM_DIR}/bin/llvm-dlltool)
if(NOT row_mingw)
  # No MinGW binutils or GCC for this target: LLVM's tools make and read the
  # images.
  set(RUECKGABE_DLLTOOL ${RUECKGABE_LLVM_DLLTOOL} -m ${RUECKGABE_DLLTOOL_MACHINE})
  set(RUECKGABE_OBJDUMP ${RUECKGABE_LLVM_DIR}/bin/llvm-readobj)
else()
  set(RUECKGABE_DLLTOOL ${RUECKGABE_TRIPLE}-dlltool)
  set(RUECKGABE_OBJDUMP ${RUECKGABE_TRIPLE}-objdump)
  file(GLOB RUECKGABE_GCC_LIB_DIR /usr/lib/gcc/${RUECKGABE_TRIPLE}/*-posix)
endif()
# Windows test programs run under the row's Wine (the arm64 one from
# scripts/setup-arm64), in a prefix inside the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/emulator ${RUECKGABE_WINE})
