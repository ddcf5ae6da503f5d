# Shared by every Windows toolchain file: set RUECKGABE_TRIPLE first.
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
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "ARM64")
  # No MinGW binutils or GCC for this target: LLVM's tools make and read the
  # images, and test programs run under the arm64 Wine (scripts/setup-arm64).
  set(RUECKGABE_DLLTOOL /usr/lib/llvm-19/bin/llvm-dlltool -m ${RUECKGABE_DLLTOOL_MACHINE})
  set(RUECKGABE_OBJDUMP /usr/lib/llvm-19/bin/llvm-readobj)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-arm64-run)
else()
  set(RUECKGABE_DLLTOOL ${RUECKGABE_TRIPLE}-dlltool)
  set(RUECKGABE_OBJDUMP ${RUECKGABE_TRIPLE}-objdump)
  file(GLOB RUECKGABE_GCC_LIB_DIR /usr/lib/gcc/${RUECKGABE_TRIPLE}/*-posix)
  # Windows test programs run under Wine, in a prefix inside the build tree.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
endif()
