# Byte search against glibc's memchr and memrchr and std::count.
zk_bench(bench_bytesearch SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_bytesearch.cpp
         DEPS zk_literal_bytesearch)
