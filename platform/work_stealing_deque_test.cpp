// The work-stealing deque alone and under contention: the owner's end is
// last in, first out and unbounded; a batch steal takes the oldest half (at
// most 32), hands back the oldest and moves the rest to the thief; and with
// one owner and many thieves pushing, popping and stealing at random, every
// message is taken exactly once. Also run under ThreadSanitizer, with the
// scoped threads that run the thieves.
#include "platform/work_stealing_deque.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/threads.h"

namespace zk::platform {
namespace {

TEST(WorkStealingDeque, OwnerEndIsLastInFirstOutAndUnbounded) {
  WorkStealingDeque<std::string> deque;
  EXPECT_FALSE(deque.pop().has_value());
  EXPECT_TRUE(deque.is_empty());
  const int count = 10000;  // far past the first array
  for (int i = 0; i < count; ++i) deque.push(std::to_string(i));
  for (int i = count - 1; i >= 0; --i) {
    std::optional<std::string> value = deque.pop();
    ASSERT_TRUE(value.has_value()) << "pop " << i;
    ASSERT_EQ(*value, std::to_string(i));
  }
  EXPECT_FALSE(deque.pop().has_value());
}

TEST(WorkStealingDeque, StealTakesTheOldest) {
  WorkStealingDeque<int> deque;
  Stealer<int> stealer = deque.stealer();
  EXPECT_TRUE(stealer.steal().is_empty());
  for (int i = 0; i < 3; ++i) deque.push(i);
  Steal<int> stolen = stealer.steal();
  ASSERT_TRUE(stolen.is_success());
  EXPECT_EQ(*stolen.value, 0);
  EXPECT_EQ(deque.pop(), std::optional<int>(2));
  EXPECT_EQ(stealer.steal().value, std::optional<int>(1));
  EXPECT_TRUE(stealer.steal().is_empty());
}

TEST(WorkStealingDeque, BatchStealTakesTheOldestHalfAtMost32) {
  struct Row {
    int held;
    int taken;
  };
  const Row rows[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {63, 32}, {64, 32}, {65, 32}, {1000, 32}};
  for (const Row& row : rows) {
    WorkStealingDeque<int> victim;
    WorkStealingDeque<int> thief;
    for (int i = 0; i < row.held; ++i) victim.push(i);
    Steal<int> stolen = victim.stealer().steal_batch_and_pop(thief);
    ASSERT_TRUE(stolen.is_success()) << "held " << row.held;
    EXPECT_EQ(*stolen.value, 0) << "held " << row.held;
    // The others are the next oldest, the youngest of them on the thief's top.
    for (int expected = row.taken - 1; expected >= 1; --expected) {
      EXPECT_EQ(thief.pop(), std::optional<int>(expected)) << "held " << row.held;
    }
    EXPECT_FALSE(thief.pop().has_value()) << "held " << row.held;
    int left = 0;
    for (std::optional<int> value = victim.pop(); value.has_value(); value = victim.pop()) {
      EXPECT_GE(*value, row.taken) << "held " << row.held;
      ++left;
    }
    EXPECT_EQ(left, row.held - row.taken) << "held " << row.held;
  }
  WorkStealingDeque<int> empty;
  WorkStealingDeque<int> thief;
  EXPECT_TRUE(empty.stealer().steal_batch_and_pop(thief).is_empty());
}

TEST(WorkStealingDeque, MessagesLeftAreDestroyedWithTheDeque) {
  auto counter = std::make_shared<int>(0);
  {
    WorkStealingDeque<std::shared_ptr<int>> deque;
    for (int i = 0; i < 100; ++i) deque.push(counter);
    EXPECT_EQ(counter.use_count(), 101);
  }
  EXPECT_EQ(counter.use_count(), 1);
}

// One owner pushes numbered messages and pops now and then; thieves steal
// singly and in batches into deques of their own, which they drain. Each
// number must be taken exactly once.
TEST(WorkStealingDeque, OneOwnerManyThievesTakeEveryMessageOnce) {
  constexpr int kThieves = 7;
  constexpr int kMessages = 200000;
  WorkStealingDeque<std::unique_ptr<int>> owner;
  Stealer<std::unique_ptr<int>> stealer = owner.stealer();
  std::vector<std::atomic<int>> taken(kMessages);
  std::atomic<bool> done{false};
  std::atomic<int> total{0};
  auto take = [&](const std::unique_ptr<int>& message) {
    taken[static_cast<std::size_t>(*message)].fetch_add(1, std::memory_order_relaxed);
    total.fetch_add(1, std::memory_order_relaxed);
  };
  {
    ScopedThreads threads;
    for (int t = 0; t < kThieves; ++t) {
      ASSERT_TRUE(threads.spawn([&, t] {
        std::mt19937 random(static_cast<std::uint32_t>(t));
        WorkStealingDeque<std::unique_ptr<int>> own;
        while (true) {
          const bool finished = done.load(std::memory_order_acquire);
          Steal<std::unique_ptr<int>> stolen =
              random() % 2 == 0 ? stealer.steal() : stealer.steal_batch_and_pop(own);
          if (stolen.is_success()) take(*stolen.value);
          for (std::optional<std::unique_ptr<int>> value = own.pop(); value.has_value(); value = own.pop()) {
            take(*value);
          }
          if (finished && stolen.is_empty()) break;
        }
      }));
    }
    std::mt19937 random(99);
    for (int next = 0; next < kMessages;) {
      const std::uint32_t roll = random() % 8;
      if (roll < 5) {
        owner.push(std::make_unique<int>(next++));
      } else if (roll < 7) {
        std::optional<std::unique_ptr<int>> value = owner.pop();
        if (value.has_value()) take(*value);
      } else {
        WorkStealingDeque<std::unique_ptr<int>> scratch;  // the owner steals from itself too
        Steal<std::unique_ptr<int>> stolen = stealer.steal_batch_and_pop(scratch);
        if (stolen.is_success()) take(*stolen.value);
        for (std::optional<std::unique_ptr<int>> value = scratch.pop(); value.has_value(); value = scratch.pop()) {
          take(*value);
        }
      }
    }
    done.store(true, std::memory_order_release);
    threads.join_all();
  }
  for (std::optional<std::unique_ptr<int>> value = owner.pop(); value.has_value(); value = owner.pop()) take(*value);
  EXPECT_EQ(total.load(), kMessages);
  int wrong = 0;
  for (int i = 0; i < kMessages; ++i) {
    if (taken[static_cast<std::size_t>(i)].load() != 1 && wrong++ < 10) {
      ADD_FAILURE() << "message " << i << " taken " << taken[static_cast<std::size_t>(i)].load() << " times, expected 1";
    }
  }
}

TEST(ScopedThreads, JoinsEveryThreadAndSleeps) {
  std::atomic<int> ran{0};
  {
    ScopedThreads threads;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(threads.spawn([&] {
        sleep_milliseconds(1);
        ran.fetch_add(1);
      }));
    }
    EXPECT_EQ(threads.running(), 4u);
  }
  EXPECT_EQ(ran.load(), 4);
}

}  // namespace
}  // namespace zk::platform
