# Ignore rule sets per path (strip the root, match, pick the deciding rule)
# on generated project paths, against `git check-ignore`.
if(TARGET zk_ignore)
  zk_bench(bench_ignore SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ignore.cpp DEPS zk_ignore)
endif()
