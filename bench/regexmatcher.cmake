# The regex-backed matcher searched as the line searcher searches it (the
# next candidate line, then a confirmation on that line) over 256 MiB of
# text, against GNU grep -c on the same page-cached file.
zk_bench(bench_regexmatcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_regexmatcher.cpp DEPS zk_regexmatcher)
