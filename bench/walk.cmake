# The serial and parallel directory walks over the Linux source tree,
# against `git ls-files` and `find`.
if(TARGET zk_ignore)
  zk_bench(bench_walk SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_walk.cpp DEPS zk_ignore)
endif()
