# Test code is built for build speed: light optimisation and line tables only, with GoogleTest
# and the common standard headers precompiled once and reused by every test. The libraries under
# test keep the build type's own flags.
set(ZUN_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O1> -g1)
if(ZUN_SANITIZE)
  # Tells the cases that measure what a sanitizer changes (allocation counts) to skip.
  list(APPEND ZUN_TEST_COMPILE_OPTIONS -DZUN_SANITIZED_TESTS=1)
endif()
if("fuzzer-no-link" IN_LIST ZUN_SANITIZE)
  # The fuzzer's coverage counters guide the fuzz targets through the framework; no fuzz
  # target runs test code, so it goes without them (a quarter of its compile time). The
  # sanitizers still check it as before.
  list(APPEND ZUN_TEST_COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()
if("undefined" IN_LIST ZUN_SANITIZE)
  # The undefined-behaviour checks are for the framework; on the tests' own assertions,
  # rigs and references they cost about a fifth of the tests' compile time. AddressSanitizer
  # still checks every memory access the tests make.
  list(APPEND ZUN_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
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
  add_executable(zun_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/PchCarrier.cpp)
  target_link_libraries(zun_test_pch PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_options(zun_test_pch PRIVATE ${ZUN_TEST_CASE_COMPILE_OPTIONS})
  target_precompile_headers(zun_test_pch PRIVATE <gtest/gtest.h> <vector> <string> <cstring>
                            <cmath> <cstdint> <algorithm> <memory> <thread> <atomic>)
endfunction()

# zun_add_test(NAME SOURCES src... LIBS lib... [ARGS arg...] [UNREGISTERED])
# One GoogleTest executable, registered with ctest as one test that runs all its cases in one
# process (starting a process per case cost more than the cases themselves, above all under
# the sanitizers); a failure prints GoogleTest's own report of the failing cases. UNREGISTERED
# leaves the registering to the caller (zun_register_test).
function(zun_add_test name)
  cmake_parse_arguments(T "UNREGISTERED" "" "SOURCES;LIBS;ARGS" ${ARGN})
  zun_add_test_pch()
  # Every program bounds each of its cases (tests/support/CaseBound.cpp).
  set(_bound ${PROJECT_SOURCE_DIR}/tests/support/CaseBound.cpp)
  set_source_files_properties(${_bound} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_executable(${name} ${T_SOURCES} ${_bound})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_options(${name} PRIVATE ${ZUN_TEST_CASE_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM zun_test_pch)
  if(NOT T_UNREGISTERED)
    zun_register_test(${name} ${name} ${T_ARGS})
  endif()
  if(NOT TARGET zun_all_tests)
    add_custom_target(zun_all_tests)
  endif()
  add_dependencies(zun_all_tests ${name})
endfunction()

# zun_register_test(TEST PROGRAM [arg...] [SKIP_MISSING_MATERIAL]): registers the test
# program PROGRAM with ctest as the test TEST, started with the arguments given. With
# ZUN_TEST_SHARDS set to N > 1 in the caller, the cases are split into N ctest tests TEST.0 ..
# TEST.<N-1> (GoogleTest's sharding), so a long executable runs on several cores. With
# SKIP_MISSING_MATERIAL, ctest reports the test skipped when the program's last line says
# that material its cases need is missing (tests/support/MissingMaterial.h), which it prints
# only when no case failed.
function(zun_register_test test program)
  set(_args ${ARGN})
  set(_skip OFF)
  if("SKIP_MISSING_MATERIAL" IN_LIST _args)
    list(REMOVE_ITEM _args SKIP_MISSING_MATERIAL)
    set(_skip ON)
  endif()
  set(_names "")
  if(ZUN_TEST_SHARDS AND ZUN_TEST_SHARDS GREATER 1)
    math(EXPR _last "${ZUN_TEST_SHARDS} - 1")
    foreach(_i RANGE ${_last})
      add_test(NAME ${test}.${_i} COMMAND ${program} --gtest_brief=1 ${_args})
      set_tests_properties(${test}.${_i} PROPERTIES TIMEOUT 1800 ENVIRONMENT
                           "GTEST_TOTAL_SHARDS=${ZUN_TEST_SHARDS};GTEST_SHARD_INDEX=${_i}")
      list(APPEND _names ${test}.${_i})
    endforeach()
  else()
    add_test(NAME ${test} COMMAND ${program} --gtest_brief=1 ${_args})
    set_tests_properties(${test} PROPERTIES TIMEOUT 1800)
    list(APPEND _names ${test})
  endif()
  if(_skip)
    set_tests_properties(${_names} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[ MISSING  \\]")
  endif()
endfunction()

# zun_add_bench(NAME SOURCES src... LIBS lib...)
function(zun_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(ZUN_SANITIZE)
    # The sanitizer build compiles the benchmarks only so they keep compiling; it never runs
    # them, so their own code is neither instrumented nor optimised there, and they are not
    # linked (an object library each: the links cost as much as the compiles).
    add_library(${name} OBJECT ${B_SOURCES})
    target_compile_options(${name} PRIVATE -fno-sanitize=all -O0)
  else()
    add_executable(${name} ${B_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# zun_add_fuzz_targets(NAME SOURCES src... LIBS lib...)
# libFuzzer targets, one per source (the source's name without extension), all held by one
# executable NAME so that the framework is linked once for all of them; nothing registered
# with ctest. Each target is run through a link named for it next to the executable, which
# picks the target by that name (cmake/FuzzDispatch.cpp); test.sh runs each one for a bounded
# number of inputs. A source keeps libFuzzer's own entry names (LLVMFuzzerTestOneInput and,
# when it sets itself up, LLVMFuzzerInitialize); they are renamed for it at compile time.
function(zun_add_fuzz_targets name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(_table "")
  set(_links "")
  foreach(_src IN LISTS F_SOURCES)
    get_filename_component(_target ${_src} NAME_WE)
    set(_defs "LLVMFuzzerTestOneInput=${_target}_TestOneInput")
    file(READ ${_src} _text)
    if(_text MATCHES "LLVMFuzzerInitialize")
      list(APPEND _defs "LLVMFuzzerInitialize=${_target}_Initialize")
      string(APPEND _table "ZUN_FUZZ_TARGET_WITH_INIT(${_target})\n")
    else()
      string(APPEND _table "ZUN_FUZZ_TARGET(${_target})\n")
    endif()
    # Compiled one by one: the sources keep their file-local helpers at file scope.
    set_source_files_properties(${_src} PROPERTIES COMPILE_DEFINITIONS "${_defs}"
                                SKIP_UNITY_BUILD_INCLUSION ON)
    list(APPEND _links COMMAND ${CMAKE_COMMAND} -E create_symlink ${name}
         $<TARGET_FILE_DIR:${name}>/${_target})
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.table/FuzzTargetTable.inc
       CONTENT "${_table}")
  add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/FuzzDispatch.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/FuzzDispatch.cpp PROPERTIES
                              SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.table)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  add_custom_command(TARGET ${name} POST_BUILD ${_links} VERBATIM)
endfunction()

# The standard headers most of the tree includes: parsing them again for every source took
# about half of each compile in the sanitizer builds.
set(ZUN_PCH_HEADERS <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <cmath> <new> <limits>
    <type_traits> <utility> <algorithm> <atomic> <memory> <mutex> <string> <vector> <pthread.h>)

# Target properties that change the code model a header is compiled for.
set(_ZUN_PCH_MODEL_PROPERTIES POSITION_INDEPENDENT_CODE CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)

function(_zun_directory_targets dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _zun_directory_targets(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# zun_precompile_tree(): every library and program of the tree that has no precompiled header
# of its own reuses one of ZUN_PCH_HEADERS. A header is reused only by targets compiled with
# the same options and code model as its carrier (the compiler refuses any other), so there
# is one carrier per kind of target, set of options and code model, made where at least
# four sources share it. The plain builds leave this off, so they still check that every
# source includes what it uses.
function(zun_precompile_tree)
  _zun_directory_targets(${PROJECT_SOURCE_DIR} _targets)
  set(_groups "")
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      set(_kind exe)
    elseif(_type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      set(_kind lib)
    else()
      continue()
    endif()
    get_target_property(_own ${_t} PRECOMPILE_HEADERS)
    get_target_property(_reuse ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(_own OR _reuse)
      continue()
    endif()
    get_target_property(_sources ${_t} SOURCES)
    list(FILTER _sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH _sources _n)
    if(_n EQUAL 0)
      continue()
    endif()
    get_target_property(_options ${_t} COMPILE_OPTIONS)
    if(NOT _options)
      set(_options "")
    endif()
    set(_model "")
    foreach(_p IN LISTS _ZUN_PCH_MODEL_PROPERTIES)
      get_target_property(_v ${_t} ${_p})
      list(APPEND _model "${_v}")
    endforeach()
    string(MD5 _key "${_kind}|${_options}|${_model}")
    string(SUBSTRING ${_key} 0 8 _key)
    if(NOT _key IN_LIST _groups)
      list(APPEND _groups ${_key})
      set(_kind_${_key} ${_kind})
      set(_options_${_key} "${_options}")
      set(_model_${_key} "${_model}")
      set(_count_${_key} 0)
      set(_members_${_key} "")
    endif()
    math(EXPR _count_${_key} "${_count_${_key}} + ${_n}")
    list(APPEND _members_${_key} ${_t})
  endforeach()
  foreach(_key IN LISTS _groups)
    if(_count_${_key} LESS 4)
      continue()
    endif()
    set(_carrier zun_pch_${_kind_${_key}}_${_key})
    if(_kind_${_key} STREQUAL "exe")
      add_executable(${_carrier} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/PchCarrier.cpp)
      target_compile_definitions(${_carrier} PRIVATE ZUN_PCH_CARRIER_MAIN)
    else()
      add_library(${_carrier} STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/PchCarrier.cpp)
    endif()
    target_compile_options(${_carrier} PRIVATE ${_options_${_key}})
    foreach(_p _v IN ZIP_LISTS _ZUN_PCH_MODEL_PROPERTIES _model_${_key})
      if(_v)
        set_property(TARGET ${_carrier} PROPERTY ${_p} ${_v})
      endif()
    endforeach()
    target_precompile_headers(${_carrier} PRIVATE ${ZUN_PCH_HEADERS})
    foreach(_t IN LISTS _members_${_key})
      target_precompile_headers(${_t} REUSE_FROM ${_carrier})
    endforeach()
  endforeach()
endfunction()

# zun_unity_tree(): in the CI builds every library and program compiles its sources a
# few at a time as one unit, so the headers they share are parsed, instrumented and compiled
# once per unit instead of once per source (most of those builds' compile time). Each source
# keeps its own file-local error-location constants (kPath and the like, defined in most
# sources and never in a header) under a name of its own within the unit; a test source whose
# helpers would meet another's keeps them in a namespace named for the file. The targets listed
# include a kernel body several times with different settings and keep one object per source.
set(ZUN_UNITY_LOCAL_NAMES kPath kHeader kSourcePath kInPath kOutPath kEps kFarAway)
set(ZUN_UNITY_EXCLUDE zun_fft)

function(zun_unity_tree)
  set(_before "#define ZUN_UNIT_JOIN2(a, b) a##b\n#define ZUN_UNIT_JOIN(a, b) ZUN_UNIT_JOIN2(a, b)")
  set(_after "")
  foreach(_name IN LISTS ZUN_UNITY_LOCAL_NAMES)
    string(APPEND _before "\n#define ${_name} ZUN_UNIT_JOIN(${_name}_, ZUN_UNIT_ID)")
    string(APPEND _after "#undef ${_name}\n")
  endforeach()
  _zun_directory_targets(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR _t IN_LIST ZUN_UNITY_EXCLUDE)
      continue()
    endif()
    set_target_properties(${_t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_UNIQUE_ID ZUN_UNIT_ID
                          UNITY_BUILD_CODE_BEFORE_INCLUDE "${_before}"
                          UNITY_BUILD_CODE_AFTER_INCLUDE "${_after}")
    # Test programs keep each file's helpers in a namespace of its own and compile up to 24
    # sources as a unit. The libraries' file-local names are distinct within each library, so
    # a library compiles as one unit: it builds once per preset, and the headers it shares
    # with itself are then parsed and instrumented once.
    if(_type STREQUAL "EXECUTABLE" AND _t MATCHES "_tests$")
      set_target_properties(${_t} PROPERTIES UNITY_BUILD_BATCH_SIZE 24)
    else()
      set_target_properties(${_t} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
    endif()
  endforeach()
endfunction()

# zun_share_framework_tree(): in the sanitizer builds the test programs and the fuzz executable
# link the framework as one shared library, made once from every framework library, instead
# of each linking its own copy of the libraries it uses (linking the instrumented archives into
# some fifty programs took about an eighth of each build's CPU time). The library comes first
# on each program's link line, so no archive member is taken into the program beside it. The
# effect and the test components still link the archives: each keeps its own copy of the
# framework, bound to itself (-Bsymbolic), as in a real host.
function(zun_share_framework_tree)
  _zun_directory_targets(${PROJECT_SOURCE_DIR} _targets)
  set(_framework "")
  set(_programs "")
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    get_target_property(_dir ${_t} SOURCE_DIR)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_dir})
    if(_type STREQUAL "STATIC_LIBRARY" AND _rel MATCHES "^(Sources|Platform|dsp|fft|resources)(/|$)")
      list(APPEND _framework ${_t})
    elseif(_type STREQUAL "EXECUTABLE" AND _rel MATCHES "^(tests|fuzz)(/|$)"
           AND NOT _t STREQUAL "zun_test_pch")
      list(APPEND _programs ${_t})
    endif()
  endforeach()
  add_library(zun_framework SHARED ${PROJECT_SOURCE_DIR}/cmake/PchCarrier.cpp)
  # Every member of every library, then the libraries again for what they link themselves.
  set(_whole "")
  foreach(_lib IN LISTS _framework)
    list(APPEND _whole "$<TARGET_FILE:${_lib}>")
  endforeach()
  list(JOIN _whole "," _whole)
  target_link_options(zun_framework PRIVATE "LINKER:--whole-archive,${_whole},--no-whole-archive")
  target_link_libraries(zun_framework PRIVATE ${_framework})
  # Its calls among its own functions bind within it, as in a static link: no call through
  # the procedure linkage table, and fewer symbols for each program to look up at start.
  target_link_options(zun_framework PRIVATE "LINKER:-Bsymbolic-functions")
  foreach(_t IN LISTS _programs)
    get_target_property(_libs ${_t} LINK_LIBRARIES)
    if(NOT _libs)
      set(_libs "")
    endif()
    set_property(TARGET ${_t} PROPERTY LINK_LIBRARIES zun_framework ${_libs})
  endforeach()
endfunction()

# zun_write_link_graph(<file>): the tree's own targets and their links, as the layer check
# reads them: "T <target> <type> <folder>" for each target (folder relative to the source
# tree) and "L <from> <to>" for each link it declares, PUBLIC, PRIVATE or INTERFACE, to
# another target of the tree (aliases resolved, imported targets and flags left out); each
# link or source that is a generator expression, which only the build resolves, goes to the
# check as it stands, as "G <from> link|source <expression>" (aliases of the tree's targets in
# it resolved): the check reads the targets it may name, or fails on it. Written at configure
# time, so the check reads the graph without compiling anything.
# _zun_own_and_interface(<target> <type> <property> <out>): the items of the property and of
# its INTERFACE_ form (an interface library has only that one).
function(_zun_own_and_interface t type property out)
  set(_items "")
  set(_names INTERFACE_${property})
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(PREPEND _names ${property})
  endif()
  foreach(_name IN LISTS _names)
    get_target_property(_value ${t} ${_name})
    if(_value)
      list(APPEND _items ${_value})
    endif()
  endforeach()
  set(${out} "${_items}" PARENT_SCOPE)
endfunction()

function(zun_write_link_graph file)
  _zun_directory_targets(${PROJECT_SOURCE_DIR} _targets)
  set(_out "")
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(_dir ${_t} SOURCE_DIR)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_dir})
    if(_rel STREQUAL "")
      set(_rel ".")
    endif()
    string(APPEND _out "T ${_t} ${_type} ${_rel}\n")
    _zun_own_and_interface(${_t} ${_type} LINK_LIBRARIES _links)
    _zun_own_and_interface(${_t} ${_type} SOURCES _sources)
    set(_seen "")
    foreach(_role IN ITEMS link source)
      set(_items ${_links})
      if(_role STREQUAL "source")
        set(_items ${_sources})
      endif()
      foreach(_l IN LISTS _items)
        # A static library's PRIVATE links reach its users as $<LINK_ONLY:...>.
        string(REGEX REPLACE "^\\$<LINK_ONLY:([^$<>]+)>$" "\\1" _l "${_l}")
        if(NOT _l MATCHES "\\$<" OR _l IN_LIST _seen)
          continue()
        endif()
        list(APPEND _seen "${_l}")
        string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" _names "${_l}")
        foreach(_name IN LISTS _names)
          if(TARGET ${_name})
            get_target_property(_aliased ${_name} ALIASED_TARGET)
            if(_aliased)
              string(REPLACE "${_name}" "${_aliased}" _l "${_l}")
            endif()
          endif()
        endforeach()
        string(APPEND _out "G ${_t} ${_role} ${_l}\n")
      endforeach()
    endforeach()
    foreach(_l IN LISTS _links)
      # A static library's PRIVATE links reach its users as $<LINK_ONLY:...>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:([^>]+)>$" "\\1" _l "${_l}")
      if(_l MATCHES "^(::@|\\$<|-)" OR NOT TARGET ${_l})
        continue()
      endif()
      get_target_property(_aliased ${_l} ALIASED_TARGET)
      if(_aliased)
        set(_l ${_aliased})
      endif()
      get_target_property(_imported ${_l} IMPORTED)
      if(_imported OR _l IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_l})
      string(APPEND _out "L ${_t} ${_l}\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${_out}")
endfunction()
