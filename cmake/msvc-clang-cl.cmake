# clang-cl with lld-link and llvm-rc for an MSVC target, the stand-in here
# for cl.exe, link.exe and rc.exe. The Windows API and C headers are Wine's
# (libwine-dev); the C++ library's few type headers that the library uses
# come from wine-msvc-include. The architecture is named as for MinGW
# (windows.cmake): the target is its row's triple in the MSVC ABI, and that
# triple's binutils read the images.
include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
string(REPLACE "-w64-mingw32" "-pc-windows-msvc" RUECKGABE_MSVC_TARGET ${RUECKGABE_TRIPLE})
set(llvm ${RUECKGABE_LLVM_DIR}/bin)
# clang-cl comes with Debian's clang-tools-19.
set(CMAKE_C_COMPILER ${llvm}/clang-cl)
set(CMAKE_CXX_COMPILER ${llvm}/clang-cl)
set(CMAKE_C_COMPILER_TARGET ${RUECKGABE_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${RUECKGABE_MSVC_TARGET})
set(CMAKE_LINKER ${llvm}/lld-link)
# A toolchain file that includes this one may take the resource compiler
# from Debian's LLVM when its own LLVM is another.
if(RUECKGABE_RC_FROM_DEBIAN_LLVM)
  set(CMAKE_RC_COMPILER ${RUECKGABE_DEBIAN_LLVM_DIR}/bin/llvm-rc)
else()
  set(CMAKE_RC_COMPILER ${llvm}/llvm-rc)
endif()
set(CMAKE_AR ${llvm}/llvm-lib)
set(CMAKE_MT "")
rueckgabe_require_tools(${CMAKE_CXX_COMPILER} ${CMAKE_LINKER} ${CMAKE_RC_COMPILER} ${CMAKE_AR} ${RUECKGABE_LLVM_DLLTOOL})
# No C runtime or SDK libraries here: the compiler checks build libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Wine's headers: Debian 12's unless a toolchain file that includes this one
# names others.
if(NOT DEFINED RUECKGABE_WINE_INCLUDE)
  set(RUECKGABE_WINE_INCLUDE /usr/include/wine/wine)
endif()
set(wine ${RUECKGABE_WINE_INCLUDE})
# Wine's inline Interlocked* functions carry the names of clang built-ins.
set(renames "")
foreach(name _InterlockedAnd64 _InterlockedCompareExchangePointer _InterlockedExchangeAdd64 _InterlockedExchangePointer
             _InterlockedIncrement64 _InterlockedDecrement64 _InterlockedOr64 _InterlockedXor64
             _InterlockedCompareExchange128)
  string(APPEND renames " -D${name}=wine${name}")
endforeach()
set(headers "-imsvc ${CMAKE_CURRENT_LIST_DIR}/wine-msvc-include -imsvc ${wine}/msvcrt -imsvc ${wine}/windows")
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_INIT "${headers}${renames}")
endforeach()
set(CMAKE_RC_FLAGS_INIT "/I ${wine}/windows /I ${wine}/msvcrt")
# Nothing is linked by default: each target names the libraries it uses.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
