# Start-up of the zk program: a thousand runs of zk -V against grep -V.
zk_bench(bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
if(TARGET bench_startup)
  add_dependencies(bench_startup zk)
  target_compile_definitions(bench_startup PRIVATE ZK_BINARY="$<TARGET_FILE:zk>")
endif()
