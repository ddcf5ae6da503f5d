# Installs BUILD_DIR into a fresh prefix, builds the consumer project against
# it with the same toolchain, and runs it next to the installed DLL; a
# consumer of the other architecture must be refused by find_package.
set(work ${BUILD_DIR}/package-consumer)
file(REMOVE_RECURSE ${work})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/prefix)
# The toolchain file is the family's; the architecture is the build's word.
# The expected result's header is the build's, outside the caller's project.
load_cache(${BUILD_DIR} READ_WITH_PREFIX "" RUECKGABE_ARCH)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RueckgabeArchitectures.cmake)
rueckgabe_architecture(this word "^${RUECKGABE_ARCH}$")
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work}/build -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DRUECKGABE_ARCH=${RUECKGABE_ARCH} -DCMAKE_PREFIX_PATH=${work}/prefix
    -DCMAKE_C_STANDARD_INCLUDE_DIRECTORIES=${BUILD_DIR}/abc_result)
if(CONFIGURE_ONLY)
  # An MSVC-mode consumer would need an SDK's libraries to link here.
  message(STATUS "a consumer of this architecture finds the installed tree")
else()
  run(${CMAKE_COMMAND} --build ${work}/build)
  file(COPY ${work}/prefix/bin/rueckgabe.dll DESTINATION ${work}/build)
  run(${EMULATOR} ${work}/build/consumer.exe)
  message(STATUS "consumer built against the installed tree and ran")
endif()

# Consumers of the other architectures: x86 by pointer size, and the other
# 64-bit one by name (x64 and ARM64 share a pointer size).
# Each other is a toolchain file and an architecture's word.
get_filename_component(toolchains ${TOOLCHAIN} DIRECTORY)
if(this_windows STREQUAL "x86")
  set(others "${TOOLCHAIN}|x64")
  set(named "")
elseif(this_windows STREQUAL "ARM64")
  set(others "${TOOLCHAIN}|x64")
  set(named "(ARM64, not x64)")
else()
  set(others "${TOOLCHAIN}|x86" "${toolchains}/msvc-clang-cl.cmake|arm64")
  set(named "(x64, not ARM64)")
endif()
foreach(other_pair ${others})
  string(REPLACE "|" ";" other_pair "${other_pair}")
  list(GET other_pair 0 other_toolchain)
  list(GET other_pair 1 other_arch)
  set(other "${other_toolchain} for ${other_arch}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work}/other -G Ninja -DCMAKE_BUILD_TYPE=Release
                          -DCMAKE_TOOLCHAIN_FILE=${other_toolchain} -DRUECKGABE_ARCH=${other_arch}
                          -DCMAKE_PREFIX_PATH=${work}/prefix
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(REMOVE_RECURSE ${work}/other)
  if(status EQUAL 0 OR NOT out MATCHES "compatible with requested version")
    message(FATAL_ERROR "a consumer built with ${other} was not refused the package:\n${out}")
  endif()
  string(FIND "${out}" "${named}" at)
  if(other_arch MATCHES "^(x64|arm64)$" AND NOT named STREQUAL "" AND at EQUAL -1)
    message(FATAL_ERROR "a consumer built with ${other} was not refused by architecture name ${named}:\n${out}")
  endif()
  message(STATUS "a consumer built with ${other} is refused the package")
endforeach()
