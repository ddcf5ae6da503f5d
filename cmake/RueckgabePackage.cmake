# What `cmake --install` lays out and `cpack -G ZIP` ships.
include(CMakePackageConfigHelpers)
# The version file records the pointer size, so a consumer of the other
# architecture is told "not compatible" instead of failing at link time; and
# the architecture by name, since x64 and ARM64 share a pointer size.
set(version_file ${CMAKE_BINARY_DIR}/rueckgabeConfigVersion.cmake)
write_basic_package_version_file(${version_file} COMPATIBILITY SameMajorVersion)
file(READ ${PROJECT_SOURCE_DIR}/cmake/rueckgabeArchitecture.cmake.in architecture_check)
string(CONFIGURE "${architecture_check}" architecture_check @ONLY)
file(APPEND ${version_file} "${architecture_check}")

install(FILES $<TARGET_FILE:rueckgabe> DESTINATION bin)
if(RUECKGABE_PDB)
  install(FILES ${RUECKGABE_PDB} DESTINATION bin)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/rueckgabe.h DESTINATION include)
install(FILES ${RUECKGABE_MINGW_IMPLIB} ${RUECKGABE_MSVC_IMPLIB} ${RUECKGABE_DEF} DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/rueckgabeConfig.cmake ${CMAKE_BINARY_DIR}/rueckgabeConfigVersion.cmake
        DESTINATION lib/cmake/rueckgabe)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION .)
# No Office process loads an ARM64 DLL (64-bit Office on ARM runs as x64 or
# ARM64EC), so that kit has no VBA module.
if(NOT RUECKGABE_ARCHITECTURE STREQUAL "ARM64")
  install(FILES ${PROJECT_SOURCE_DIR}/examples/vba/Rueckgabe.bas DESTINATION .)
endif()

if(RUECKGABE_ARCHITECTURE STREQUAL "x86")
  set(CPACK_SYSTEM_NAME win32)
elseif(RUECKGABE_ARCHITECTURE STREQUAL "ARM64")
  set(CPACK_SYSTEM_NAME arm64)
else()
  set(CPACK_SYSTEM_NAME win64)
endif()
# The MSVC-mode builds ship as rueckgabe-VERSION-win32/-win64; an archive of a
# MinGW build names its toolchain, so it cannot pass for the shipped one
# (another DLL, no PDB with GCC).
if(NOT MSVC)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(APPEND CPACK_SYSTEM_NAME -mingw-gcc)
  else()
    string(APPEND CPACK_SYSTEM_NAME -mingw-clang)
  endif()
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME rueckgabe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
