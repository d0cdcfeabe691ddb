// Pool thread IDs in a fresh process: the counter is process-wide, so this
// binary holds nothing else that uses a pool before the first test. IDs are
// 3, 4, 5 in the order threads first use any pool, shared by all pools, and
// a wrapped counter stops the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <thread>

#include "regex/util/pool.h"

namespace zk::regex::util {
namespace {

std::uintptr_t id_after_first_use(Pool<int>& pool) {
  pool.get().release();
  return pool_thread_id();
}

TEST(PoolThreadId, ThreadsAreNumberedFromThreeInOrderOfFirstUse) {
  Pool<int> first(2, [] { return 0; });
  Pool<int> second(2, [] { return 0; });
  EXPECT_EQ(id_after_first_use(first), 3u) << "the main thread uses a pool first";
  std::uintptr_t in_thread = 0;
  std::thread([&] { in_thread = id_after_first_use(second); }).join();
  EXPECT_EQ(in_thread, 4u) << "the first use of any pool assigns the next ID";
  std::thread([&] {
    in_thread = id_after_first_use(first);
    id_after_first_use(second);
    EXPECT_EQ(pool_thread_id(), in_thread) << "one ID for all pools";
  }).join();
  EXPECT_EQ(in_thread, 5u);
  EXPECT_EQ(id_after_first_use(second), 3u) << "an ID is kept for the thread's life";
}

TEST(PoolThreadIdDeathTest, WrappedCounterStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        set_next_pool_thread_id_for_testing(std::numeric_limits<std::uintptr_t>::max());
        Pool<int> pool(1, [] { return 0; });
        std::thread([&] { id_after_first_use(pool); }).join();  // takes the last ID
        std::thread([&] { id_after_first_use(pool); }).join();  // the counter wrapped to 0
      },
      "regex: thread ID allocation space exhausted");
}

}  // namespace
}  // namespace zk::regex::util
