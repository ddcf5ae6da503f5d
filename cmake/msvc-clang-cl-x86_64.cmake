# clang-cl + lld-link for 64-bit Windows, MSVC ABI.
set(RUECKGABE_TRIPLE x86_64-w64-mingw32)
set(RUECKGABE_MSVC_TARGET x86_64-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-clang-cl.cmake)
