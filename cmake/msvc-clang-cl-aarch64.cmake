# clang-cl + lld-link for ARM64 Windows, MSVC ABI.
set(RUECKGABE_TRIPLE aarch64-w64-mingw32)
set(RUECKGABE_MSVC_TARGET aarch64-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-clang-cl.cmake)
