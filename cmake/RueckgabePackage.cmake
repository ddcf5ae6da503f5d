# What `cmake --install` lays out, which scripts/release zips and ships.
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
# The MSVC-mode builds ship as rueckgabe-VERSION-WORD, the architecture's
# word of package/architectures, the name README.txt gives its archive; a
# MinGW build's tree names its toolchain file too (-mingw-gcc,
# -mingw-clang), so it cannot pass for the shipped one (another DLL, no PDB
# with GCC).
set(RUECKGABE_KIT_NAME ${RUECKGABE_SYSTEM})
if(CMAKE_TOOLCHAIN_FILE)
  get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} NAME_WE)
  if(toolchain MATCHES "^mingw-")
    string(APPEND RUECKGABE_KIT_NAME -${toolchain})
  endif()
endif()

# The kit's README.txt is for Windows users, in Notepad: Windows-1252 and
# CRLF, as committed (cmake reads its lines without the CR and writes them
# with one; the lines put in whole carry their own).
# The VBA module ships in the VBA kit alone, whose x86\ and x64\ are where
# it loads the DLLs from: beside this tree's bin\ it would find nothing.
set(RUECKGABE_KIT_SYMBOLS)
if(RUECKGABE_PDB)
  set(RUECKGABE_KIT_SYMBOLS "  bin\\rueckgabe.pdb        its symbols, for debuggers and crash dumps\r\n")
endif()
set(kit_readme_file ${CMAKE_BINARY_DIR}/package/README.txt)
file(READ ${PROJECT_SOURCE_DIR}/package/README.txt.in kit_readme)
file(CONFIGURE OUTPUT ${kit_readme_file} CONTENT "${kit_readme}" @ONLY NEWLINE_STYLE CRLF)
install(FILES ${kit_readme_file} ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
