# What `cmake --install` lays out, which scripts/release zips and ships.
include(CMakePackageConfigHelpers)
# The version file records the pointer size, so a consumer of the other
# architecture is told "not compatible" instead of failing at link time; and
# the architecture by name, since x64 and ARM64 share a pointer size.
set(version_file ${CMAKE_BINARY_DIR}/rueckgabeConfigVersion.cmake)
write_basic_package_version_file(${version_file} COMPATIBILITY SameMajorVersion)
# Every name of each architecture that a consumer's compiler or toolchain
# may give, longest first (a compiler's is matched by its start), each with
# Windows' name for it.
rueckgabe_architecture_column(windows_names windows)
set(names)
foreach(column word processor windows link triple debian)
  rueckgabe_architecture_column(fields ${column})
  foreach(field windows_name IN ZIP_LISTS fields windows_names)
    string(REGEX REPLACE "-.*" "" field ${field})
    string(LENGTH ${field} length)
    math(EXPR rank "100 - ${length}")
    list(APPEND names "${rank}:${field}=${windows_name}")
  endforeach()
endforeach()
list(SORT names)
list(REMOVE_DUPLICATES names)
list(TRANSFORM names REPLACE "^[0-9]+:" "")
list(JOIN names " " RUECKGABE_ARCHITECTURE_NAMES)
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
set(RUECKGABE_KIT_NAME ${RUECKGABE_ARCH})
if(CMAKE_TOOLCHAIN_FILE)
  get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} NAME_WE)
  if(toolchain MATCHES "^mingw-")
    string(APPEND RUECKGABE_KIT_NAME -${toolchain})
  endif()
endif()

# The kit's README.txt is for Windows users, in Notepad: Windows-1252 and
# CRLF, as committed (cmake reads its lines without the CR and writes them
# with one; the lines put in whole carry their own).
# The VBA module ships in the VBA kit alone, whose folders are where it
# loads the DLLs from: beside this tree's bin\ it would find nothing.
# The archives it lists, and the kit's folders, are package/architectures'
# rows.
# usage: rueckgabe_wrapped(OUT FIRST INDENT TEXT): TEXT after FIRST, its
# lines broken before 78 columns and each after the first begun with INDENT
# spaces, each ended with CRLF.
function(rueckgabe_wrapped out first indent text)
  string(REPEAT " " ${indent} margin)
  # A backslash before a list's ";" would escape it: "|", which no field of
  # package/architectures holds, stands for it meanwhile.
  string(REPLACE "\\" "|" text "${text}")
  string(REPLACE " " ";" words "${text}")
  set(line "${first}")
  set(lines "")
  set(empty TRUE)
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(NOT empty AND length GREATER 77)
      string(APPEND lines "${line}\r\n")
      set(line "${margin}${word}")
    elseif(empty)
      string(APPEND line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
    set(empty FALSE)
  endforeach()
  string(APPEND lines "${line}\r\n")
  string(REPLACE "|" "\\" lines "${lines}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
rueckgabe_architecture_column(words word)
rueckgabe_architecture_column(processes processes)
rueckgabe_architecture_column(kits kit)
# The kit's words and folders, each folder's backslash a "|" while in a list.
set(kit_words)
set(kit_folders)
foreach(word kit IN ZIP_LISTS words kits)
  if(NOT kit STREQUAL "no")
    list(APPEND kit_words ${word})
    list(APPEND kit_folders "${kit}|")
  endif()
endforeach()
# usage: rueckgabe_spoken(OUT LAST ITEM...): "a, b LAST c"
function(rueckgabe_spoken out last)
  set(items ${ARGN})
  list(POP_BACK items final)
  list(JOIN items ", " text)
  if(text STREQUAL "")
    set(text "${final}")
  else()
    set(text "${text} ${last} ${final}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
rueckgabe_spoken(kit_word_list and ${kit_words})
rueckgabe_spoken(kit_folder_list and ${kit_folders})
rueckgabe_spoken(RUECKGABE_KIT_FOLDERS or ${kit_folders})
string(REPLACE "|" "\\" RUECKGABE_KIT_FOLDERS "${RUECKGABE_KIT_FOLDERS}")
set(RUECKGABE_ARCHIVE_LIST "")
list(APPEND words vba)
list(APPEND processes "for VBA and VB6, 32- and 64-bit Office alike: the DLLs of the ${kit_word_list} zips in the \
folders ${kit_folder_list} that the VBA module loads them from, and the module")
foreach(word process IN ZIP_LISTS words processes)
  set(name "  rueckgabe-${PROJECT_VERSION}-${word}.zip ")
  string(LENGTH "${name}" length)
  if(length LESS 29)
    math(EXPR pad "29 - ${length}")
    string(REPEAT " " ${pad} padding)
    string(APPEND name "${padding}")
  endif()
  rueckgabe_wrapped(line "${name}" 29 "${process}")
  string(APPEND RUECKGABE_ARCHIVE_LIST "${line}")
endforeach()
set(RUECKGABE_KIT_SYMBOLS)
if(RUECKGABE_PDB)
  set(RUECKGABE_KIT_SYMBOLS "  bin\\rueckgabe.pdb        its symbols, for debuggers and crash dumps\r\n")
endif()
set(kit_readme_file ${CMAKE_BINARY_DIR}/package/README.txt)
file(READ ${PROJECT_SOURCE_DIR}/package/README.txt.in kit_readme)
file(CONFIGURE OUTPUT ${kit_readme_file} CONTENT "${kit_readme}" @ONLY NEWLINE_STYLE CRLF)
install(FILES ${kit_readme_file} ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
