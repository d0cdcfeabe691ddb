# The lazy DFA's forward scan over all matches, its cache's peak account
# beside its capacity, and a pattern whose DFA outgrows the cache, against
# RE2 (pkg-config re2, Debian libre2-dev) and PCRE2's JIT (libpcre2-8, Debian
# libpcre2-dev), benchmark peers only; a missing peer reports itself skipped.
zk_bench(bench_hybrid SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_hybrid.cpp DEPS zk_regex_hybrid zk_syntax_translate)
zk_bench_peer(bench_hybrid re2 ZK_BENCH_RE2)
zk_bench_peer(bench_hybrid libpcre2-8 ZK_BENCH_PCRE2)
