# The word-character test of the word-boundary assertions, against the C
# library's wide-character classification.
zk_bench(bench_unicode SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_unicode.cpp
         DEPS zk_syntax_unicode)
