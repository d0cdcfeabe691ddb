# Shared build settings and the helpers every folder uses to declare its
# library, unit tests, fuzz targets and benchmarks.

add_library(zk_options INTERFACE)
target_compile_options(zk_options INTERFACE -Wall -Wextra)
target_include_directories(zk_options INTERFACE ${PROJECT_SOURCE_DIR})
if(ZK_WERROR)
  target_compile_options(zk_options INTERFACE -Werror)
endif()
if(ZK_SANITIZE)
  set(zk_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  target_compile_options(zk_options INTERFACE ${zk_sanitizers})
  target_link_options(zk_options INTERFACE ${zk_sanitizers})
endif()

# ThreadSanitizer cannot share a build with AddressSanitizer: it has a
# configuration of its own, which builds and runs only the tests marked with
# zk_tsan_test.
if(ZK_TSAN)
  set(zk_tsan_flags -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(zk_options INTERFACE ${zk_tsan_flags})
  target_link_options(zk_options INTERFACE ${zk_tsan_flags})
endif()

# In the fuzz configuration every library carries coverage instrumentation,
# so the fuzzers are guided by the code they test, not only by their own file.
if(ZK_FUZZ)
  target_compile_options(zk_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# zk_library(NAME SOURCES files... [DEPS libs...])
# A static library zk_NAME whose headers are included as "folder/file.h".
function(zk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(zk_${name} STATIC ${ARG_SOURCES})
  target_link_libraries(zk_${name} PUBLIC zk_options ${ARG_DEPS})
endfunction()

# zk_test(NAME SOURCES files... [DEPS libs...])
# A GoogleTest executable registered with ctest as one test.
function(zk_test name)
  if(NOT ZK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zk_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()

# zk_tsan_test(NAME)
# Marks the zk_test NAME as one to run under ThreadSanitizer too: it gets the
# ctest label tsan and joins the target zk_tsan_tests, which the tsan
# configuration builds alone.
if(ZK_TESTS)
  add_custom_target(zk_tsan_tests)
endif()
function(zk_tsan_test name)
  if(NOT TARGET ${name})
    return()
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "unit;tsan")
  add_dependencies(zk_tsan_tests ${name})
endfunction()

# zk_fuzz(NAME SOURCES files... [DEPS libs...])
# A libFuzzer target, built only in the fuzz configuration. ctest runs it
# briefly from its seed corpus in fuzz/NAME beside the sources (when present),
# writing new inputs to the build tree only.
set(ZK_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz target runs under ctest")
function(zk_fuzz name)
  if(NOT ZK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zk_options ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${work_corpus})
  set(seed_corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
  set(corpora ${work_corpus})
  if(EXISTS ${seed_corpus})
    list(APPEND corpora ${seed_corpus})
  endif()
  add_test(NAME ${name}
           COMMAND ${name} -seed=1 -max_total_time=${ZK_FUZZ_SECONDS} -print_final_stats=1 ${corpora})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

# zk_bench(NAME SOURCES files... [DEPS libs...])
# A Google Benchmark executable, built only when benchmarks are enabled.
function(zk_bench name)
  if(NOT ZK_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zk_options ${ARG_DEPS} benchmark::benchmark)
endfunction()

# zk_bench_peer(TARGET MODULE DEFINITION)
# Links the benchmark TARGET with a peer library found through pkg-config
# MODULE and defines DEFINITION=1 for it; without the module it says so, and
# the benchmark measures zk alone. Peers are linked into benchmarks only.
function(zk_bench_peer target module definition)
  if(NOT TARGET ${target})
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(ZK_PEER_${definition} QUIET IMPORTED_TARGET ${module})
  endif()
  if(ZK_PEER_${definition}_FOUND)
    target_link_libraries(${target} PRIVATE PkgConfig::ZK_PEER_${definition})
    target_compile_definitions(${target} PRIVATE ${definition}=1)
  else()
    message(STATUS "${target}: ${module} not found, measuring zk alone")
  endif()
endfunction()
