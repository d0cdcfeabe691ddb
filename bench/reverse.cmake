# The reverse strategies against the Core alone, RE2 (pkg-config re2, Debian
# libre2-dev) and PCRE2's JIT (libpcre2-8, Debian libpcre2-dev), benchmark
# peers only; a missing peer reports itself skipped.
zk_bench(bench_reverse SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_reverse.cpp DEPS zk_regex_meta)
zk_bench_peer(bench_reverse re2 ZK_BENCH_RE2)
zk_bench_peer(bench_reverse libpcre2-8 ZK_BENCH_PCRE2)
