# The standard printer with matches in every line of 1 GiB: coloured,
# only-matching and replaced output into a drained pipe, against GNU grep
# --color=always, grep -o and sed on the same file, output piped too.
zk_bench(bench_printer_matches SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_printer_matches.cpp
         DEPS zk_printer zk_regexmatcher zk_searcher zk_platform)
