# Loading serialised dense DFAs, and searches over their borrowed tables
# against the owned DFA's. No outside library reads the format, so there is
# no peer.
zk_bench(bench_dfa_serialized SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dfa_serialized.cpp DEPS zk_regex_dfa zk_syntax_translate)
