# clang with lld for a MinGW target: the triple of RUECKGABE_ARCH's row
# (windows.cmake), on the MinGW headers and import libraries, and GCC's
# posix-thread C++ library for the tests.
include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
set(CMAKE_C_COMPILER ${RUECKGABE_LLVM_DIR}/bin/clang)
set(CMAKE_CXX_COMPILER ${RUECKGABE_LLVM_DIR}/bin/clang++)
set(CMAKE_C_COMPILER_TARGET ${RUECKGABE_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${RUECKGABE_TRIPLE})
set(CMAKE_RC_COMPILER ${RUECKGABE_TRIPLE}-windres)
# GCC's folder is where the C++ headers come from; lld links.
rueckgabe_require_tools(${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${RUECKGABE_LLVM_DIR}/bin/ld.lld ${CMAKE_RC_COMPILER}
                        ${RUECKGABE_TRIPLE}-g++-posix)

set(gcc_dir ${RUECKGABE_GCC_LIB_DIR})
set(cxx_include ${gcc_dir}/include/c++)
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -isystem ${cxx_include} -isystem ${cxx_include}/${RUECKGABE_TRIPLE} -isystem ${cxx_include}/backward")
# GCC's folder for programs only: the DLL links no C++ library, and its PDB
# would record the folder, which moves with the GCC version.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_dir}")
foreach(kind SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld")
endforeach()
# GCC's posix-thread C++ library sits on winpthreads, which the clang driver
# does not add for C++ programs.
set(RUECKGABE_CXX_RUNTIME_LIBRARIES pthread)
