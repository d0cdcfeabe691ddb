# Multi-line search of a rare two-line literal (map and whole read, time and
# peak memory) against pcre2grep -M -c (Debian pcre2-utils) on the same file.
zk_bench(bench_multi_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_multi_line.cpp
         DEPS zk_searcher zk_literal_memmem)
