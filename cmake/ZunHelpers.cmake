# Test code is built for build speed: light optimisation and line tables only, with GoogleTest
# and the common standard headers precompiled once and reused by every test. The libraries under
# test keep the build type's own flags.
set(ZUN_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O1> -g1)
if(ZUN_SANITIZE)
  # Lets the costliest sweeps stop a step earlier where the plain build covers the rest.
  list(APPEND ZUN_TEST_COMPILE_OPTIONS -DZUN_SANITIZED_TESTS=1)
endif()

function(zun_add_test_pch)
  if(TARGET zun_test_pch)
    return()
  endif()
  # An executable like the tests, so the header is built with the same code-model flags.
  add_executable(zun_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(zun_test_pch PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_options(zun_test_pch PRIVATE ${ZUN_TEST_COMPILE_OPTIONS})
  target_precompile_headers(zun_test_pch PRIVATE <gtest/gtest.h> <vector> <string> <cstring>
                            <cmath> <cstdint> <algorithm> <memory> <thread> <atomic>)
endfunction()

# zun_add_test(NAME SOURCES src... LIBS lib...)
# One GoogleTest executable, its cases registered with ctest one by one.
function(zun_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  zun_add_test_pch()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_options(${name} PRIVATE ${ZUN_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM zun_test_pch)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60)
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
