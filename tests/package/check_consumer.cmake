# Installs BUILD_DIR into a fresh prefix, builds the consumer project against
# it with the same toolchain, and runs it next to the installed DLL.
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
