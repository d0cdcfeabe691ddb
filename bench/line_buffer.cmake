# The line buffer's fill against `wc -l`, UTF-16LE decoding against iconv.
zk_bench(bench_line_buffer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_line_buffer.cpp
         DEPS zk_searcher)
