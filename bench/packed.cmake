# The packed multi-literal searcher against Hyperscan's block mode on the same
# literal sets. Hyperscan (pkg-config libhs) is a benchmark peer only; without
# it the benchmark measures zk alone.
zk_bench(bench_packed SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_packed.cpp
         DEPS zk_literal_packed)
zk_bench_peer(bench_packed libhs ZK_BENCH_HYPERSCAN)
