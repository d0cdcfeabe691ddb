# The standard printer printing every line of 1 GiB with line numbers and a
# path prefix into a drained pipe, and the summary printer counting them,
# against GNU grep -n -H '' and -c '' on the same file, output piped too.
zk_bench(bench_standard_printer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_standard_printer.cpp
         DEPS zk_printer zk_matcher_testing zk_searcher zk_platform)
