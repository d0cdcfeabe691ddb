# The dense DFA's searches with and without acceleration, its build time and
# size, against RE2 (pkg-config re2, Debian libre2-dev) and PCRE2's JIT
# (libpcre2-8, Debian libpcre2-dev), benchmark peers only; a missing peer
# reports itself skipped.
zk_bench(bench_dense SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dense.cpp DEPS zk_regex_dfa zk_syntax_translate)
zk_bench_peer(bench_dense re2 ZK_BENCH_RE2)
zk_bench_peer(bench_dense libpcre2-8 ZK_BENCH_PCRE2)
