# The composition links no C runtime on Windows: its objects may leave
# undefined only the platform calls of platform.h and names of its own, so a
# loop a compiler turned into memset or memcpy fails here, on every host CPU
# the library has a path for, not just at the DLL's link.
# usage: cmake -DNM=... -DLIBRARY=... -P check_no_runtime.cmake
execute_process(COMMAND ${NM} -u -C ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(foreign "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^ *U +" "" name "${line}")
  if(name STREQUAL line OR name MATCHES "^(rueckgabe::|SysAllocStringByteLen\\(|IsProcessorFeaturePresent\\()")
    continue()
  endif()
  list(APPEND foreign "${name}")
endforeach()
if(foreign)
  list(JOIN foreign "\n  " shown)
  message(FATAL_ERROR "the composition calls what it does not link:\n  ${shown}")
endif()
message(STATUS "the composition calls only the platform and itself")
