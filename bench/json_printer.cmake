# The JSON Lines printer over 1 GiB of text lines that each hold one match,
# searched by path into a drained pipe, against ugrep --json on the same
# file, output piped too.
zk_bench(bench_json_printer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_json_printer.cpp
         DEPS zk_printer zk_searcher zk_literal_memmem zk_platform)
