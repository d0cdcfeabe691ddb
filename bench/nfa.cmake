# Pattern to Thompson NFA (parse, translate, compile) against RE2's
# constructor on the same patterns. RE2 (pkg-config re2, Debian libre2-dev)
# is a benchmark peer only; without it the benchmark measures zk alone.
zk_bench(bench_nfa SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_nfa.cpp
         DEPS zk_regex_nfa zk_syntax_translate)
zk_bench_peer(bench_nfa re2 ZK_BENCH_RE2)
