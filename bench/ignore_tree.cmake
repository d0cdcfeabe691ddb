# The ignore tree's verdict for every entry of a generated repository (one
# enter_dir per directory), against `git check-ignore --no-index --stdin`.
if(TARGET zk_ignore)
  zk_bench(bench_ignore_tree SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ignore_tree.cpp DEPS zk_ignore)
endif()
