# Anchored capture extraction by the one-pass DFA, the backtracker and the
# PikeVM against RE2 (pkg-config re2, Debian libre2-dev) and PCRE2's JIT
# (libpcre2-8, Debian libpcre2-dev), benchmark peers only; a missing peer
# reports itself skipped.
zk_bench(bench_onepass SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_onepass.cpp
         DEPS zk_regex_onepass zk_regex_pikevm zk_regex_backtrack zk_syntax_translate)
zk_bench_peer(bench_onepass re2 ZK_BENCH_RE2)
zk_bench_peer(bench_onepass libpcre2-8 ZK_BENCH_PCRE2)
