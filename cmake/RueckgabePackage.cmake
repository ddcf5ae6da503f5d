# What `cmake --install` lays out and `cpack -G ZIP` ships.
include(CMakePackageConfigHelpers)
# The version file records the pointer size, so a consumer of the other
# architecture is told "not compatible" instead of failing at link time.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/rueckgabeConfigVersion.cmake COMPATIBILITY SameMajorVersion)

install(FILES $<TARGET_FILE:rueckgabe> DESTINATION bin)
if(RUECKGABE_PDB)
  install(FILES ${RUECKGABE_PDB} DESTINATION bin)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/rueckgabe.h DESTINATION include)
install(FILES ${RUECKGABE_MINGW_IMPLIB} ${RUECKGABE_MSVC_IMPLIB} ${RUECKGABE_DEF} DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/rueckgabeConfig.cmake ${CMAKE_BINARY_DIR}/rueckgabeConfigVersion.cmake
        DESTINATION lib/cmake/rueckgabe)
install(FILES ${PROJECT_SOURCE_DIR}/examples/vba/Rueckgabe.bas ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME rueckgabe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
