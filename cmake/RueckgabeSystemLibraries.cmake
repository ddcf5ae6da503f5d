# Import libraries for system DLLs, for MSVC-mode links that have no SDK.
# Each DLL in SYSTEMS has cmake/system/<dll>.def.in naming every function our
# images call from it, with @stdcall_N@ where the 32-bit names carry N
# argument bytes: an image imports only the functions it references, so one
# list serves every image. With Visual Studio's own tools the SDK's import
# libraries are used instead. Sets OUT to what to link and makes TARGET
# build it.
#   rueckgabe_system_libraries(OUT TARGET SYSTEM...)
function(rueckgabe_system_libraries out target)
  set(systems ${ARGN})
  foreach(system ${systems})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/cmake/system/${system}.def.in)
      message(FATAL_ERROR "rueckgabe_system_libraries: no export list cmake/system/${system}.def.in")
    endif()
  endforeach()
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
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}/${system}.def)
    set(lib ${CMAKE_CURRENT_BINARY_DIR}/${target}/${system}.lib)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/system/${system}.def.in ${def} @ONLY)
    add_custom_command(
      OUTPUT ${lib}
      COMMAND ${RUECKGABE_LLVM_DLLTOOL} -m ${RUECKGABE_DLLTOOL_MACHINE} -k -d ${def} -l ${lib}
      DEPENDS ${def} VERBATIM)
    list(APPEND libs ${lib})
  endforeach()
  add_custom_target(${target} DEPENDS ${libs})
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
