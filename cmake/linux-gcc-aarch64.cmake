# GCC for aarch64 Linux: the host suite on ARM64, run under qemu-user, which
# enforces no-access pages as the hardware does.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(RUECKGABE_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${RUECKGABE_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${RUECKGABE_TRIPLE}-g++)
include(${CMAKE_CURRENT_LIST_DIR}/require-tools.cmake)
rueckgabe_require_tools(${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER})

set(CMAKE_FIND_ROOT_PATH /usr/${RUECKGABE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The installed GoogleTest is built for this machine; its source is built
# again with the cross compiler.
set(RUECKGABE_GTEST_SOURCE /usr/src/googletest)
# Test programs run under qemu-user; where it is missing they are skipped.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/emulator qemu-aarch64)
