# The packed multi-literal searcher against Hyperscan's block mode on the same
# literal sets. Hyperscan (pkg-config libhs) is a benchmark peer only; without
# it the benchmark measures zk alone.
zk_bench(bench_packed SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_packed.cpp
         DEPS zk_literal_packed)
if(TARGET bench_packed)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(ZK_PEER_LIBHS QUIET IMPORTED_TARGET libhs)
  endif()
  if(ZK_PEER_LIBHS_FOUND)
    target_link_libraries(bench_packed PRIVATE PkgConfig::ZK_PEER_LIBHS)
    target_compile_definitions(bench_packed PRIVATE ZK_BENCH_HYPERSCAN=1)
  else()
    message(STATUS "bench_packed: libhs not found, measuring zk alone")
  endif()
endif()
