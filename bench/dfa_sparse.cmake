# The sparse DFA's loader and its forward search against the dense DFA it
# is written from, owned and loaded from its dense form. No outside peer
# reads this format.
zk_bench(bench_dfa_sparse SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dfa_sparse.cpp DEPS zk_regex_dfa zk_syntax_translate)
