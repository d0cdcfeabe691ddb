# Simple case folding of large scalar-value classes, directly and through the
# translation of case-insensitive patterns.
zk_bench(bench_casefold SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_casefold.cpp
         DEPS zk_syntax_hir zk_syntax_ast zk_syntax_translate)
