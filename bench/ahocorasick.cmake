# The multi-literal matcher per automaton kind, against Hyperscan in block
# mode when pkg-config finds libhs (the peer is skipped otherwise).
if(TARGET zk_literal_aho_corasick)
  zk_bench(bench_ahocorasick SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ahocorasick.cpp
           DEPS zk_literal_aho_corasick)
  zk_bench_peer(bench_ahocorasick libhs ZK_BENCH_HYPERSCAN)
endif()
