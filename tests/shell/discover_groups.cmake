# Read by CTest with the tests of tests/shell (a test include file, made by
# tests/shell/CMakeLists.txt, sets the variables): registers a test for each
# group the library suite lists (`--list`, run through the emulator), as
# CTest reads the tests, once more whenever the program is newer than the
# tests it gave. Each group runs in a process of its own, on the path the
# system chooses, as library_tests.NAME, and where the suite loads the
# library once more on each narrower path, forced by its name with the rows
# above it denied, as library_tests_PATH.NAME.
#   SUITE: the program; EMULATOR: what runs it; PATHS: the narrower paths;
#   BOUND_TIMEOUT: the bound cases' limit; SKIP: tests/support/skip;
#   TESTS: the file of tests the program gave
if(NOT EXISTS "${SUITE}")
  add_test(library_tests.not_built sh -c "echo '${SUITE} is not built: no groups to register'; exit 1")
  set_tests_properties(library_tests.not_built PROPERTIES SKIP_RETURN_CODE 77)
  return()
endif()
# The run's first program under the emulator, before any test: the
# emulator's session (and the prefix, made the first time) is started here,
# outside every test's time limit.
execute_process(COMMAND ${EMULATOR} --session-held OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS "${TESTS}" OR "${SUITE}" IS_NEWER_THAN "${TESTS}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${TESTS}")
  execute_process(COMMAND ${EMULATOR} "${SUITE}" --list RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_VARIABLE wine)
  set(lines "")
  if(status EQUAL 77)
    # The emulator cannot run here: one test says why, and the list is
    # asked for again next time.
    string(STRIP "${listed}" listed)
    add_test(library_tests "${SKIP}" "${listed}")
    set_tests_properties(library_tests PROPERTIES SKIP_RETURN_CODE 77)
    return()
  elseif(NOT status EQUAL 0)
    string(APPEND lines "add_test(library_tests.list sh -c [==[echo 'library_suite --list ended with status ${status}'; exit 1]==])\n")
  endif()
  string(REPLACE "\r" "" listed "${listed}")
  string(REPLACE "\n" ";" listed "${listed}")
  set(run "")
  foreach(word IN LISTS EMULATOR)
    string(APPEND run " [==[${word}]==]")
  endforeach()
  string(APPEND run " [==[${SUITE}]==]")
  foreach(row IN LISTS listed)
    if(NOT row MATCHES "^([a-z0-9_]+) (suite|own)$")
      continue()
    endif()
    set(group ${CMAKE_MATCH_1})
    set(loads ${CMAKE_MATCH_2})
    set(runs library_tests.${group})
    string(APPEND lines "add_test(library_tests.${group}${run} ${group})\n")
    if(loads STREQUAL "suite")
      foreach(path IN LISTS PATHS)
        string(APPEND lines "add_test(library_tests_${path}.${group}${run} ${group})\n"
                            "set_tests_properties(library_tests_${path}.${group} PROPERTIES ENVIRONMENT RUECKGABE_TEST_PATH=${path})\n")
        list(APPEND runs library_tests_${path}.${group})
      endforeach()
    endif()
    string(APPEND lines "set_tests_properties(${runs} PROPERTIES SKIP_RETURN_CODE 77)\n")
    # The 16 MiB bound at every start: 18 s at worst under Wine and 27 s
    # under qemu, on 2 loaded cores (docs/testing.md).
    if(group STREQUAL "bound_cases")
      string(APPEND lines "set_tests_properties(${runs} PROPERTIES TIMEOUT ${BOUND_TIMEOUT})\n")
    endif()
  endforeach()
  file(WRITE "${TESTS}" "${lines}")
endif()
include("${TESTS}")
