# What every test of the tree shares, applied by rueckgabe_add_test rather
# than by each CMakeLists, so that a new test has it without saying so:
# - a test skips by exiting 77 with the reason on its stdout (scripts/test
#   names each one with that reason); skipping by matching output is refused,
#   since output under Wine also holds Wine's own lines;
# - under an emulator, no test is judged by a pattern over its output (CTest
#   reads stdout and stderr together there): it compares its stdout through
#   tests/support/expect_output;
# - where tests run under Wine, one Wine session is started and settled before
#   the first test and held open until the last has ended (the fixture
#   wine_session), so that no test starts Wine's system processes and gets
#   their messages in its output. Wine's output goes to wine-session.log in
#   the build folder;
# - a test that sets no TIMEOUT of its own gets RUECKGABE_TEST_TIMEOUT, so
#   that a hang fails in seconds, not at CTest's default of 25 minutes; the
#   test time_limits, in every build, holds each registered test to a
#   TIMEOUT of at most RUECKGABE_TEST_TIMEOUT_MAX, as CTest reads them.
# Include once, from the top folder, after include(CTest) and before the
# first test.
include_guard(GLOBAL)

set(RUECKGABE_SKIP_CODE 77)
# A test that compares output runs its program through this (see its usage).
set(RUECKGABE_EXPECT_OUTPUT ${PROJECT_SOURCE_DIR}/tests/support/expect_output)
# The command of a test that cannot run on this machine: skip REASON.
set(RUECKGABE_SKIP ${PROJECT_SOURCE_DIR}/tests/support/skip)
# A few times the longest test that sets none: measured on 2 cores
# (taskset -c 0,1) with other builds running, the longest took 12 s (the
# bound cases under Wine; the signed DLL's check and the host suite under
# ThreadSanitizer 10 s). Under qemu-user's emulation of ARM64 the same run
# twice as long or more (the bound cases 11 s on idle cores).
set(RUECKGABE_TEST_TIMEOUT 45)
# No test may wait longer. The longest that set their own are the release
# check, 1,300 s (416 s at worst on 2 loaded cores: it builds every shipped
# DLL from clean trees), and at 600 s the first Wine session, which makes
# the prefix, example_node's first run, which fetches Node.js, and the
# host's other builds from scratch. A hang held longer is a CI run lost,
# not a guard.
set(RUECKGABE_TEST_TIMEOUT_MAX 1800)
set(RUECKGABE_WINE_SESSION FALSE)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 rueckgabe_emulator)
  get_filename_component(rueckgabe_emulator ${rueckgabe_emulator} NAME)
  if(rueckgabe_emulator MATCHES "^wine")
    set(RUECKGABE_WINE_SESSION TRUE)
  endif()
  if(rueckgabe_emulator MATCHES "^(qemu-run|wine-arm64-run)$")
    set(RUECKGABE_TEST_TIMEOUT 120)
  endif()
  unset(rueckgabe_emulator)
endif()

# rueckgabe_add_test(NAME ... COMMAND ...): CMake's add_test, with the
# arguments passed on exactly as given (a bracket argument keeps its
# semicolons and spaces); once per folder that adds a test the conventions
# are applied when that folder's CMakeLists ends, after all its own
# set_tests_properties. Every test of the tree is added so: the end of the
# configure refuses a test added by plain add_test, which would miss them.
function(rueckgabe_add_test)
  set(call "add_test(")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND call " [==[${ARGV${i}}]==]")
  endforeach()
  cmake_language(EVAL CODE "${call})")
  set_property(DIRECTORY APPEND PROPERTY RUECKGABE_CONVENTIONAL_TESTS ${ARGV1})
  get_property(pending DIRECTORY PROPERTY RUECKGABE_CONVENTIONS_PENDING)
  if(NOT pending)
    set_property(DIRECTORY PROPERTY RUECKGABE_CONVENTIONS_PENDING TRUE)
    cmake_language(DEFER CALL rueckgabe_apply_test_conventions)
  endif()
endfunction()

# Every folder's tests, against those rueckgabe_add_test added there.
function(rueckgabe_check_tests_in directory)
  get_property(tests DIRECTORY ${directory} PROPERTY TESTS)
  get_property(conventional DIRECTORY ${directory} PROPERTY RUECKGABE_CONVENTIONAL_TESTS)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST conventional)
      message(FATAL_ERROR "test ${test} (${directory}) is added by add_test: use rueckgabe_add_test, which applies "
                          "the test conventions (cmake/RueckgabeTestConventions.cmake)")
    endif()
  endforeach()
  get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    rueckgabe_check_tests_in(${folder})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL rueckgabe_check_tests_in ${CMAKE_SOURCE_DIR})

function(rueckgabe_apply_test_conventions)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} SKIP_REGULAR_EXPRESSION by_output)
    if(by_output)
      message(FATAL_ERROR "test ${test} skips by matching its output: exit ${RUECKGABE_SKIP_CODE} "
                          "with the reason on stdout instead")
    endif()
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      # CTest matches these against stdout and stderr together, and under an
      # emulator stderr holds the emulator's own lines.
      foreach(matching PASS_REGULAR_EXPRESSION FAIL_REGULAR_EXPRESSION)
        get_test_property(${test} ${matching} pattern)
        if(pattern)
          message(FATAL_ERROR "test ${test} is judged by ${matching}: run it through RUECKGABE_EXPECT_OUTPUT "
                              "(tests/support/expect_output), which reads its stdout alone")
        endif()
      endforeach()
    endif()
    get_test_property(${test} SKIP_RETURN_CODE code)
    if(code AND NOT code EQUAL RUECKGABE_SKIP_CODE)
      message(FATAL_ERROR "test ${test} skips with exit code ${code}: the suite's is ${RUECKGABE_SKIP_CODE}")
    endif()
    set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE ${RUECKGABE_SKIP_CODE})
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${RUECKGABE_TEST_TIMEOUT})
    endif()
    get_test_property(${test} FIXTURES_SETUP sets_up)
    get_test_property(${test} FIXTURES_CLEANUP cleans_up)
    if(RUECKGABE_WINE_SESSION AND NOT sets_up MATCHES "wine_session" AND NOT cleans_up MATCHES "wine_session")
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_session)
    endif()
  endforeach()
endfunction()

# The session itself: the emulator starts it, and ends it after the last
# test that requires it.
if(BUILD_TESTING AND RUECKGABE_WINE_SESSION)
  rueckgabe_add_test(NAME wine_session_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --session-start ${CMAKE_BINARY_DIR})
  rueckgabe_add_test(NAME wine_session_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --session-stop ${CMAKE_BINARY_DIR})
  # A test among the others, that fails unless the session holds the prefix.
  rueckgabe_add_test(NAME wine_session_held COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --session-held ${CMAKE_BINARY_DIR})
  # The first start makes the prefix, a minute or more on 2 cores.
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 600)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session)
endif()

if(BUILD_TESTING)
  # The limits of every test of this build, read back from CTest itself.
  rueckgabe_add_test(NAME time_limits COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check_time_limits ${CMAKE_CTEST_COMMAND}
                                      ${CMAKE_BINARY_DIR} ${RUECKGABE_TEST_TIMEOUT_MAX})
endif()
