# Dense DFA minimisation time on DFAs of about 1,000 to 100,000 states. No
# outside library minimises DFAs, so there is no peer.
zk_bench(bench_dfa_minimize SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dfa_minimize.cpp DEPS zk_regex_dfa zk_syntax_translate)
