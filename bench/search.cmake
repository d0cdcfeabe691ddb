# The line-by-line search (line counting, literals, -v, -C2; reads and maps)
# against GNU grep on the same file.
zk_bench(bench_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp
         DEPS zk_searcher zk_literal_memmem)
