# clang-cl + lld-link for 32-bit Windows, MSVC ABI.
set(RUECKGABE_TRIPLE i686-w64-mingw32)
set(RUECKGABE_MSVC_TARGET i686-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-clang-cl.cmake)
