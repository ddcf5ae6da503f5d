# Import libraries for system DLLs, for MSVC-mode links that have no SDK.
# Each DLL named has cmake/system/<dll>.def.in listing every function our
# images call from it, with @stdcall_N@ where the 32-bit names carry N
# argument bytes: an image imports only the functions it references, so one
# list, and one import library a build tree, serves every image. With Visual
# Studio's own tools the SDK's import libraries are used instead.
#   rueckgabe_link_system_libraries(TARGET SYSTEM...)
function(rueckgabe_link_system_libraries target)
  if(MSVC AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_link_libraries(${target} PRIVATE ${ARGN})
    return()
  endif()
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
    foreach(bytes 0 4 8 12 16 20 24 28 32)
      set(stdcall_${bytes} @${bytes})
    endforeach()
  endif()
  foreach(system ${ARGN})
    set(def_in ${PROJECT_SOURCE_DIR}/cmake/system/${system}.def.in)
    if(NOT EXISTS ${def_in})
      message(FATAL_ERROR "rueckgabe_link_system_libraries: no export list cmake/system/${system}.def.in")
    endif()
    set(lib ${CMAKE_BINARY_DIR}/system/${system}.lib)
    # Made by the first image that asks for it, in that image's folder.
    if(NOT TARGET rueckgabe_system_${system})
      set(def ${CMAKE_BINARY_DIR}/system/${system}.def)
      configure_file(${def_in} ${def} @ONLY)
      # For ARM64X, one library serves both views (cmake/msvc-clang-cl-arm64x.cmake).
      set(native_view)
      if(RUECKGABE_ARM64X)
        set(native_view -N ${def})
      endif()
      add_custom_command(
        OUTPUT ${lib}
        COMMAND ${RUECKGABE_LLVM_DLLTOOL} -m ${RUECKGABE_DLLTOOL_MACHINE} -k -d ${def} ${native_view} -l ${lib}
        DEPENDS ${def} VERBATIM)
      add_custom_target(rueckgabe_system_${system} DEPENDS ${lib})
    endif()
    add_dependencies(${target} rueckgabe_system_${system})
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()

# A console program with no C runtime: its own entry point `start`, no
# default libraries and no stack cookies, whose check lives in the runtime;
# it links the system DLLs named and nothing else.
#   rueckgabe_bare_program(TARGET SYSTEM...)
function(rueckgabe_bare_program target)
  target_compile_options(${target} PRIVATE /GS- /Zl)
  target_link_options(${target} PRIVATE /ENTRY:start /NODEFAULTLIB /SUBSYSTEM:CONSOLE /Brepro /MANIFEST:NO)
  rueckgabe_link_system_libraries(${target} ${ARGN})
endfunction()
