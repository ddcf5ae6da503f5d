# Shared by every Windows toolchain file: set RUECKGABE_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)
if(RUECKGABE_TRIPLE MATCHES "^i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${RUECKGABE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages of our own callers may be installed anywhere.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(RUECKGABE_DLLTOOL ${RUECKGABE_TRIPLE}-dlltool)
set(RUECKGABE_OBJDUMP ${RUECKGABE_TRIPLE}-objdump)
set(RUECKGABE_GTEST_SOURCE /usr/src/googletest)
file(GLOB RUECKGABE_GCC_LIB_DIR /usr/lib/gcc/${RUECKGABE_TRIPLE}/*-posix)

# Windows test programs run under Wine, in a prefix inside the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
