# GCC (posix threads, for GoogleTest's std::thread) for i686-w64-mingw32.
set(RUECKGABE_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_C_COMPILER ${RUECKGABE_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUECKGABE_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RUECKGABE_TRIPLE}-windres)
