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
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work}/build -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_PREFIX_PATH=${work}/prefix)
run(${CMAKE_COMMAND} --build ${work}/build)
file(COPY ${work}/prefix/bin/rueckgabe.dll DESTINATION ${work}/build)
run(${EMULATOR} ${work}/build/consumer.exe)
message(STATUS "consumer built against the installed tree and ran")

if(TOOLCHAIN MATCHES "i686")
  string(REPLACE "i686" "x86_64" other ${TOOLCHAIN})
else()
  string(REPLACE "x86_64" "i686" other ${TOOLCHAIN})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work}/other -G Ninja -DCMAKE_BUILD_TYPE=Release
                        -DCMAKE_TOOLCHAIN_FILE=${other} -DCMAKE_PREFIX_PATH=${work}/prefix
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR NOT out MATCHES "compatible with requested version")
  message(FATAL_ERROR "a consumer built with ${other} was not refused the package:\n${out}")
endif()
message(STATUS "a consumer of the other architecture is refused the package")
