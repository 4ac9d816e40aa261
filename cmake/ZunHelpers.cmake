# Test code is built for build speed: light optimisation and line tables only, with GoogleTest
# and the common standard headers precompiled once and reused by every test. The libraries under
# test keep the build type's own flags.
set(ZUN_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O1> -g1)
if(ZUN_SANITIZE)
  # Tells the cases that measure what a sanitizer changes (allocation counts) to skip.
  list(APPEND ZUN_TEST_COMPILE_OPTIONS -DZUN_SANITIZED_TESTS=1)
endif()
# The test cases themselves. Instrumented optimisation of them cost most of the sanitizer
# builds' time, so there they are not optimised; the code under test keeps the build's own
# flags, and the areas' support files (reference transforms and filters, the heavy loops of
# the tests) keep the options above.
set(ZUN_TEST_CASE_COMPILE_OPTIONS ${ZUN_TEST_COMPILE_OPTIONS})
if(ZUN_SANITIZE)
  list(APPEND ZUN_TEST_CASE_COMPILE_OPTIONS -O0)
endif()

function(zun_add_test_pch)
  if(TARGET zun_test_pch)
    return()
  endif()
  # An executable like the tests, so the header is built with the same code-model flags.
  add_executable(zun_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(zun_test_pch PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_options(zun_test_pch PRIVATE ${ZUN_TEST_CASE_COMPILE_OPTIONS})
  target_precompile_headers(zun_test_pch PRIVATE <gtest/gtest.h> <vector> <string> <cstring>
                            <cmath> <cstdint> <algorithm> <memory> <thread> <atomic>)
endfunction()

# zun_add_test(NAME SOURCES src... LIBS lib... [ARGS arg...])
# One GoogleTest executable, registered with ctest as one test that runs all its cases in one
# process (starting a process per case cost more than the cases themselves, above all under
# the sanitizers); a failure prints GoogleTest's own report of the failing cases. With
# ZUN_TEST_SHARDS set to N > 1 in the caller, the cases are split into N ctest tests
# (GoogleTest's sharding), so a long executable runs on several cores.
function(zun_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  zun_add_test_pch()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_options(${name} PRIVATE ${ZUN_TEST_CASE_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM zun_test_pch)
  if(ZUN_TEST_SHARDS AND ZUN_TEST_SHARDS GREATER 1)
    math(EXPR _last "${ZUN_TEST_SHARDS} - 1")
    foreach(_i RANGE ${_last})
      add_test(NAME ${name}.${_i} COMMAND ${name} --gtest_brief=1 ${T_ARGS})
      set_tests_properties(${name}.${_i} PROPERTIES TIMEOUT 1800 ENVIRONMENT
                           "GTEST_TOTAL_SHARDS=${ZUN_TEST_SHARDS};GTEST_SHARD_INDEX=${_i}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 ${T_ARGS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
  endif()
  if(NOT TARGET zun_all_tests)
    add_custom_target(zun_all_tests)
  endif()
  add_dependencies(zun_all_tests ${name})
endfunction()

# zun_add_bench(NAME SOURCES src... LIBS lib...)
function(zun_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# zun_add_fuzz(NAME SOURCES src... LIBS lib...)
# A libFuzzer target, built with the fuzzer runtime and nothing registered with ctest;
# test.sh runs each one for a bounded number of inputs.
function(zun_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
endfunction()
