# The multi-literal matcher per automaton kind, against Hyperscan in block
# mode when pkg-config finds libhs (the peer is skipped otherwise).
if(TARGET zk_literal_aho_corasick)
  zk_bench(bench_ahocorasick SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ahocorasick.cpp
           DEPS zk_literal_aho_corasick)
  if(TARGET bench_ahocorasick)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(ZK_HYPERSCAN QUIET IMPORTED_TARGET libhs)
    endif()
    if(ZK_HYPERSCAN_FOUND)
      target_link_libraries(bench_ahocorasick PRIVATE PkgConfig::ZK_HYPERSCAN)
      target_compile_definitions(bench_ahocorasick PRIVATE ZK_BENCH_HYPERSCAN)
    else()
      message(STATUS "bench_ahocorasick: libhs not found, Hyperscan peer skipped")
    endif()
  endif()
endif()
