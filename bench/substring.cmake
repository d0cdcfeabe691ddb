# The substring finder against glibc's memmem and std::search with the
# Boyer-Moore-Horspool searcher, on a large text haystack and on small ones.
zk_bench(bench_substring SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_substring.cpp
         DEPS zk_literal_memmem)
