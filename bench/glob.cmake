# Glob sets per path on the Linux 6.1 source tree's path list (Debian
# linux-source-6.1, read with tar; skipped with a message when absent),
# against one regex at a time and `git check-ignore`.
if(TARGET zk_glob)
  zk_bench(bench_glob SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_glob.cpp DEPS zk_glob)
endif()
