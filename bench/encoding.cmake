# Input decoding in five encodings against glibc's iconv and Node's TextDecoder.
zk_bench(bench_encoding SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_encoding.cpp DEPS zk_searcher)
