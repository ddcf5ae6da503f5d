# Shared by the Windows toolchain files (mingw-gcc, mingw-clang,
# msvc-clang-cl): the target architecture, named by its MinGW triple in the
# cache variable RUECKGABE_TRIPLE, which the presets set, and LLVM's folder.
set(RUECKGABE_TRIPLE "" CACHE STRING "The target's MinGW triple: i686-, x86_64- or aarch64-w64-mingw32")
if(NOT RUECKGABE_TRIPLE MATCHES "^(i686|x86_64|aarch64)-w64-mingw32$")
  message(FATAL_ERROR "RUECKGABE_TRIPLE is '${RUECKGABE_TRIPLE}': set it to i686-w64-mingw32, x86_64-w64-mingw32 or "
                      "aarch64-w64-mingw32 (the presets do)")
endif()
set(RUECKGABE_LLVM_DIR /usr/lib/llvm-19 CACHE PATH "LLVM's folder: clang, lld and the tools that make and read images")
include(${CMAKE_CURRENT_LIST_DIR}/require-tools.cmake)
# The compiler checks' projects read this file again, and need both.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RUECKGABE_TRIPLE RUECKGABE_LLVM_DIR)
set(CMAKE_SYSTEM_NAME Windows)
# Per architecture: the name CMake gives it on Windows, and its names for
# llvm-dlltool (-m) and lld-link or link.exe (/MACHINE).
if(RUECKGABE_TRIPLE MATCHES "^i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
  set(RUECKGABE_DLLTOOL_MACHINE i386)
  set(RUECKGABE_LINK_MACHINE X86)
elseif(RUECKGABE_TRIPLE MATCHES "^aarch64")
  set(CMAKE_SYSTEM_PROCESSOR ARM64)
  set(RUECKGABE_DLLTOOL_MACHINE arm64)
  set(RUECKGABE_LINK_MACHINE ARM64)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
  set(RUECKGABE_DLLTOOL_MACHINE i386:x86-64)
  set(RUECKGABE_LINK_MACHINE X64)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${RUECKGABE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages of our own callers may be installed anywhere.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(RUECKGABE_GTEST_SOURCE /usr/src/googletest)
set(RUECKGABE_LLVM_DLLTOOL ${RUECKGABE_LLVM_DIR}/bin/llvm-dlltool)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "ARM64")
  # No MinGW binutils or GCC for this target: LLVM's tools make and read the
  # images, and test programs run under the arm64 Wine (scripts/setup-arm64).
  set(RUECKGABE_DLLTOOL ${RUECKGABE_LLVM_DLLTOOL} -m ${RUECKGABE_DLLTOOL_MACHINE})
  set(RUECKGABE_OBJDUMP ${RUECKGABE_LLVM_DIR}/bin/llvm-readobj)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/emulator wine-arm64)
else()
  set(RUECKGABE_DLLTOOL ${RUECKGABE_TRIPLE}-dlltool)
  set(RUECKGABE_OBJDUMP ${RUECKGABE_TRIPLE}-objdump)
  file(GLOB RUECKGABE_GCC_LIB_DIR /usr/lib/gcc/${RUECKGABE_TRIPLE}/*-posix)
  # Windows test programs run under Wine, in a prefix inside the build tree.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/emulator wine)
endif()
