# The workflow presets. A workflow of CMake 3.25 runs the steps of one
# configure preset, so each of ours configures a folder of its own whose
# build and test steps run other presets:
#   everything  its build configures and builds, in order, every preset that
#               has a test preset (every one that runs here); its test runs
#               each one's tests, one preset at a time
#   release     its build runs scripts/release
# The presets are read from CMake's own listing, so a new preset with a test
# preset joins the workflow, scripts/test and scripts/bench by itself.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH source)
if(RUECKGABE_WORKFLOW STREQUAL "release")
  add_custom_target(release ALL COMMAND ${source}/scripts/release WORKING_DIRECTORY ${source} USES_TERMINAL VERBATIM)
  return()
elseif(NOT RUECKGABE_WORKFLOW STREQUAL "everything")
  message(FATAL_ERROR "RUECKGABE_WORKFLOW: no workflow '${RUECKGABE_WORKFLOW}' (everything, release)")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --list-presets=test WORKING_DIRECTORY ${source} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --list-presets=test failed:\n${listing}")
endif()
string(REGEX MATCHALL "\n  \"[^\"]+\"" names "${listing}")
set(presets)
foreach(name ${names})
  string(REGEX REPLACE "^\n  \"(.*)\"$" "\\1" name "${name}")
  if(NOT name STREQUAL "everything")
    list(APPEND presets ${name})
  endif()
endforeach()
list(JOIN presets " " shown)
message(STATUS "every preset that runs here: ${shown}")
file(WRITE ${CMAKE_BINARY_DIR}/presets.txt "${shown}\n")

# One preset after another, in the listing's order, each with the whole
# machine: the MSVC-mode presets' tests run the MinGW presets' programs.
# Within a preset, tests run CTEST_PARALLEL_LEVEL at once (as when
# configuring), else as many as the machine has processors.
enable_testing()
if(DEFINED ENV{CTEST_PARALLEL_LEVEL})
  set(jobs $ENV{CTEST_PARALLEL_LEVEL})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(previous)
foreach(preset ${presets})
  add_custom_target(
    ${preset} ALL
    COMMAND ${CMAKE_COMMAND} --preset ${preset}
    COMMAND ${CMAKE_COMMAND} --build --preset ${preset}
    WORKING_DIRECTORY ${source} USES_TERMINAL VERBATIM)
  if(previous)
    add_dependencies(${preset} ${previous})
  endif()
  set(previous ${preset})
  add_test(NAME ${preset} COMMAND ${CMAKE_CTEST_COMMAND} --preset ${preset} -j ${jobs} WORKING_DIRECTORY ${source})
  set_tests_properties(${preset} PROPERTIES RUN_SERIAL TRUE)
endforeach()
