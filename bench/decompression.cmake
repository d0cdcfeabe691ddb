# A gzip-compressed text searched through the decompression reader and the
# line buffer against `gzip -dc | grep -c -F`.
zk_bench(bench_decompression SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_decompression.cpp
         DEPS zk_cli zk_literal_memmem)
