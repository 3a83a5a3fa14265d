# Runs inside ctest (from a test-include file written by tavo_add_test_suites): lists the
# executable's GoogleTest suites and adds one ctest entry per suite. A process per suite
# rather than per test: each start of a sanitized Qt executable costs more than most tests.
# Expects TAVO_SUITES_CMAKE, TAVO_SUITES_EXE, TAVO_SUITES_ENV, TAVO_SUITES_CACHE.
if(NOT EXISTS "${TAVO_SUITES_EXE}")
  add_test(TAVO_SUITES_NOT_BUILT "${TAVO_SUITES_EXE}")
  return()
endif()

# The listing is kept until the executable changes.
if(NOT EXISTS "${TAVO_SUITES_CACHE}" OR "${TAVO_SUITES_EXE}" IS_NEWER_THAN "${TAVO_SUITES_CACHE}")
  execute_process(
    COMMAND "${TAVO_SUITES_CMAKE}" -E env ${TAVO_SUITES_ENV} "${TAVO_SUITES_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TAVO_SUITES_EXE} failed (${status}):\n${errors}")
  endif()
  file(WRITE "${TAVO_SUITES_CACHE}" "${listing}")
else()
  file(READ "${TAVO_SUITES_CACHE}" listing)
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suites "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^ ")
    string(STRIP "${line}" test)
    if(NOT test MATCHES "^DISABLED_" AND NOT suite MATCHES "^(.*/)?DISABLED_")
      set(enabled_${suite} TRUE)
    endif()
  else()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    list(APPEND suites "${suite}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  add_test("${suite}" "${TAVO_SUITES_EXE}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${TAVO_SUITES_ENV}")
  if(NOT enabled_${suite})
    set_tests_properties("${suite}" PROPERTIES DISABLED TRUE)
  endif()
endforeach()
