# What every test of the tree shares. Tests are CMake's own add_test; CTest's
# own settings carry what they can, and the test time_limits, in every build,
# reads every registered test back from CTest (ctest --show-only=json-v1) and
# holds it to the rest:
# - the default time limit and the JUnit record scripts/test reads the skips
#   from are the test presets' (CMakePresets.json: execution.timeout,
#   output.outputJUnitFile); no test's TIMEOUT, and no preset's default, is
#   0 or above RUECKGABE_TEST_TIMEOUT_MAX;
# - a test skips by exiting 77 with the reason on its stdout (scripts/test
#   names each one with that reason): every test has SKIP_RETURN_CODE 77
#   (rueckgabe_skip_code below gives it to all that CMake adds), and none
#   skips by matching its output, which under Wine also holds Wine's lines;
# - under an emulator, no test is judged by a pattern over its output (CTest
#   reads stdout and stderr together there): it compares its stdout through
#   tests/support/expect_output.
# Wine's session, which keeps Wine's system processes and their messages out
# of every test's output, is the emulator's (scripts/emulator).
# Include once, from the top folder, after include(CTest) and before the
# first test.
include_guard(GLOBAL)

set(RUECKGABE_SKIP_CODE 77)
# A test that compares output runs its program through this (see its usage).
set(RUECKGABE_EXPECT_OUTPUT ${PROJECT_SOURCE_DIR}/tests/support/expect_output)
# The command of a test that cannot run on this machine: skip REASON.
set(RUECKGABE_SKIP ${PROJECT_SOURCE_DIR}/tests/support/skip)
# No test may wait longer. The longest that set their own are the release
# check, 1,300 s (416 s at worst on 2 loaded cores: it builds every shipped
# DLL from clean trees), and at 600 s example_node's first run, which
# fetches Node.js, and the host's other builds from scratch. A hang held
# longer is a CI run lost, not a guard.
set(RUECKGABE_TEST_TIMEOUT_MAX 1800)
# Where the programs run under qemu's emulation of ARM64, the same work takes
# twice as long or more: a test that sets a limit of its own sets at least
# this one there (the test presets' default, 120 s, against 45 s).
set(RUECKGABE_EMULATED_ARM64 FALSE)
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "(wine-arm64|qemu-aarch64)$")
  set(RUECKGABE_EMULATED_ARM64 TRUE)
endif()

# rueckgabe_skip_code(): gives every test of the tree SKIP_RETURN_CODE 77, in
# place of any code of its own, and the label linux-tools where
# tests/ci/linux-tools names it. CTest takes the code test by test, and
# CMake sets a test's properties only from the test's own folder: the names
# go to a file that CTest reads after every folder's tests (the test include
# file of a folder added last). Call it once, at the end of the top
# CMakeLists.txt, after the last folder with tests.
function(rueckgabe_skip_code)
  set(names)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(tests DIRECTORY ${folder} PROPERTY TESTS)
    foreach(test IN LISTS tests)
      list(APPEND names "[==[${test}]==]")
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
  endwhile()
  # And the label linux-tools on each test tests/ci/linux-tools names: the
  # tests a Windows-host preset leaves out.
  set(list ${PROJECT_SOURCE_DIR}/tests/ci/linux-tools)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} patterns REGEX "^[^#]")
  set(labelled)
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^\\[==\\[(.*)\\]==\\]$" "\\1" test "${name}")
    foreach(pattern IN LISTS patterns)
      if(test MATCHES "^(${pattern})$")
        list(APPEND labelled "${name}")
        break()
      endif()
    endforeach()
  endforeach()
  list(JOIN names " " names)
  set(code "set_tests_properties(${names} PROPERTIES SKIP_RETURN_CODE ${RUECKGABE_SKIP_CODE})\n")
  if(labelled)
    list(JOIN labelled " " labelled)
    string(APPEND code "set_tests_properties(${labelled} PROPERTIES LABELS linux-tools)\n")
  endif()
  set(file ${CMAKE_BINARY_DIR}/skip-code/skip-code.cmake)
  file(WRITE ${file} "${code}")
  add_subdirectory(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/skip-code ${CMAKE_BINARY_DIR}/skip-code)
endfunction()

if(BUILD_TESTING)
  if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine(-arm64)?$")
    # A test among the others, that fails unless the emulator's session
    # holds the prefix open for this run.
    add_test(NAME wine_session_held COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --session-held)
  endif()
  # The limits and skip rules of every test of this build, read back from
  # CTest itself.
  set(rueckgabe_emulated -)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(rueckgabe_emulated emulated)
  endif()
  add_test(NAME time_limits COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check_time_limits ${CMAKE_CTEST_COMMAND}
                                    ${CMAKE_BINARY_DIR} ${RUECKGABE_TEST_TIMEOUT_MAX}
                                    ${PROJECT_SOURCE_DIR}/CMakePresets.json ${rueckgabe_emulated})
  unset(rueckgabe_emulated)
endif()
