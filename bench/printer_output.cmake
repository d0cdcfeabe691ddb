# Printer output throughput: 80-byte lines through the counting writer over
# the block-buffered standard output stream into a drained pipe, and into a
# print buffer, against cat of the same bytes into the same kind of pipe.
zk_bench(bench_printer_output SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_printer_output.cpp
         DEPS zk_printer zk_platform)
