# The Windows test programs on the suite's harness (tests/shell/harness.h),
# in C or C++: each links only the system's DLLs, the C library functions
# among them from msvcrt.dll, which every Windows and Wine has, and no C or
# C++ runtime of a compiler's, which the ARM64 and MSVC-mode targets lack
# here: freestanding, with its own entry point `start`, and with unwind
# tables asked for again where freestanding drops them.
set(RUECKGABE_HARNESS_DIR ${PROJECT_SOURCE_DIR}/tests/shell)

function(rueckgabe_harness_program target)
  add_executable(${target} ${ARGN} ${RUECKGABE_HARNESS_DIR}/harness.cpp)
  target_include_directories(${target} PRIVATE ${RUECKGABE_HARNESS_DIR})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  rueckgabe_warnings(${target})
  if(MSVC)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:/EHs-c-;/GR-> /clang:-ffreestanding
                                             /clang:-fasynchronous-unwind-tables)
    rueckgabe_bare_program(${target} kernel32 oleaut32 version ntdll msvcrt)
  else()
    # The entry point by its symbol's name: x86 C names carry an underscore.
    # No unwind tables on 32-bit Windows, which unwinds by frame chains.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
      set(entry _start)
      set(unwind -fno-asynchronous-unwind-tables)
    else()
      set(entry start)
      set(unwind -fasynchronous-unwind-tables)
    endif()
    target_compile_options(${target} PRIVATE -ffreestanding $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>
                                             -fno-stack-protector ${unwind})
    # libgcc for the compiler's own helpers (stack probes), nothing of a
    # compiler's C runtime; msvcrt's import library, not the runtime itself.
    target_link_options(${target} PRIVATE -nostdlib -Wl,--entry,${entry} -Wl,--subsystem,console)
    target_link_libraries(${target} PRIVATE kernel32 oleaut32 version gcc msvcrt)
  endif()
endfunction()
