# GCC (posix threads, for GoogleTest's std::thread) for a MinGW target: the
# triple of RUECKGABE_ARCH's row (windows.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
set(CMAKE_C_COMPILER ${RUECKGABE_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUECKGABE_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RUECKGABE_TRIPLE}-windres)
rueckgabe_require_tools(${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${CMAKE_RC_COMPILER})
