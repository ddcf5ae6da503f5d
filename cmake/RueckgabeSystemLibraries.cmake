# Import libraries for system DLLs that hold just the functions a target
# calls, for MSVC-mode links that have no SDK. Each DLL in SYSTEMS has
# DEF_DIR/<dll>.def.in naming those functions, with @stdcall_N@ where the
# 32-bit names carry N argument bytes. With Visual Studio's own tools the
# SDK's import libraries are used instead. Sets OUT to what to link and makes
# TARGET build it.
function(rueckgabe_system_libraries out target def_dir)
  set(systems ${ARGN})
  if(MSVC AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_custom_target(${target})
    set(${out} ${systems} PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
    foreach(bytes 0 4 8 12 16 20 24 28 32)
      set(stdcall_${bytes} @${bytes})
    endforeach()
  endif()
  set(libs)
  foreach(system ${systems})
    set(def ${CMAKE_CURRENT_BINARY_DIR}/system/${system}.def)
    set(lib ${CMAKE_CURRENT_BINARY_DIR}/system/${system}.lib)
    configure_file(${def_dir}/${system}.def.in ${def} @ONLY)
    add_custom_command(
      OUTPUT ${lib}
      COMMAND ${RUECKGABE_LLVM_DLLTOOL} -m ${RUECKGABE_DLLTOOL_MACHINE} -k -d ${def} -l ${lib}
      DEPENDS ${def} VERBATIM)
    list(APPEND libs ${lib})
  endforeach()
  add_custom_target(${target} DEPENDS ${libs})
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
