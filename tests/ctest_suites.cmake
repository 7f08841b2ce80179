# Read by CTest before it runs (a test include file): one CTest test for each GoogleTest suite of
# QUOREX_SUITES_EXECUTABLE that QUOREX_SUITES_FILTER selects (with QUOREX_SUITES_EACH_TEST, one for
# each of their tests), each run in a process of its own with QUOREX_SUITES_PROPERTIES. A suite's
# cost is its number of tests, so a fresh build with no timings yet starts the large suites first.
execute_process(COMMAND "${QUOREX_SUITES_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${QUOREX_SUITES_FILTER}"
  OUTPUT_VARIABLE listing ERROR_QUIET RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  # A test program that cannot list its tests shows as one failing test, with the reason.
  add_test("${QUOREX_SUITES_EXECUTABLE} lists its tests" "${QUOREX_SUITES_EXECUTABLE}" --gtest_list_tests)
  return()
endif()

# The group's exclusions (the part of its filter after "-") apply to each of its suites too.
set(excluded "")
if(QUOREX_SUITES_FILTER MATCHES "-(.*)$")
  set(excluded "-${CMAKE_MATCH_1}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suites "")
set(tests "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set("tests_${suite}" 0)
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    math(EXPR "tests_${suite}" "${tests_${suite}} + 1")
    list(APPEND tests "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

# Skipped: nothing passed and the summary lists only skipped tests (a failed test is listed after
# them as FAILED, and so never matches).
set(skipped_only "\\[  PASSED  \\] 0 tests\\.[\r\n]+\\[  SKIPPED \\] [0-9]+ tests?, listed below:[\r\n]+(\\[  SKIPPED \\] [^\r\n]*[\r\n]*)*$")

if(QUOREX_SUITES_EACH_TEST)
  foreach(test IN LISTS tests)
    add_test("${test}" "${QUOREX_SUITES_EXECUTABLE}" "--gtest_filter=${test}")
    set_tests_properties("${test}" PROPERTIES SKIP_REGULAR_EXPRESSION "${skipped_only}" ${QUOREX_SUITES_PROPERTIES})
  endforeach()
  return()
endif()

foreach(suite IN LISTS suites)
  add_test("${suite}" "${QUOREX_SUITES_EXECUTABLE}" "--gtest_filter=${suite}.*${excluded}")
  # A suite whose tests all skipped (no display, a tool not installed) shows as skipped.
  set_tests_properties("${suite}" PROPERTIES COST ${tests_${suite}}
    SKIP_REGULAR_EXPRESSION "${skipped_only}" ${QUOREX_SUITES_PROPERTIES})
endforeach()
