# The cache pool's owner path and 12 threads on one pool, against one mutex.
zk_bench(bench_pool SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pool.cpp DEPS zk_regex_util)
