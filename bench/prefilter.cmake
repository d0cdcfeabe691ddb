# The regex prefilter handle against the literal searchers it wraps and
# glibc's memchr and memmem, on the text haystack of the substring benchmark.
zk_bench(bench_prefilter SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_prefilter.cpp
         DEPS zk_regex_meta_prefilter)
