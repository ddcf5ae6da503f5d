# clang with lld for i686-w64-mingw32.
set(RUECKGABE_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
