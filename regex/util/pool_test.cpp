// The pool's paths, each shown by counting the values its creation function
// makes and drops: the owner's lock-free value, a second thread's stack
// value, the fresh value a busy stack gives, nested use by the owner, and the
// stop on a handle released twice. Stacks are locked from the test through
// PoolTesting to make a stack busy on purpose.
#include "regex/util/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace zk::regex::util {

// Test access to a pool's stacks.
struct PoolTesting {
  // Returns the stack itself without locking it, so a test may read its values only while no other
  // thread can be using it, for example after a join.
  template <class P>
  static auto& stack(P& pool, std::size_t index) {
    return pool.stacks_[index];
  }
  template <class P>
  static std::uintptr_t owner_word(P& pool) {
    return pool.owner_.load();
  }
};

namespace {

// Must outlive the pool, because the creation function and the values point to it until the pool
// is destroyed.
struct Counts {
  std::atomic<int> created{0};
  std::atomic<int> dropped{0};
};

// A value that records its own drop; `serial` tells values apart.
struct Tracked {
  Tracked(Counts* counts, int serial) : counts(counts), serial(serial) {}
  // Takes the counts pointer from the source. The pool moves each new value out of a temporary,
  // whose destructor would otherwise count a drop too.
  Tracked(Tracked&& other) noexcept : counts(std::exchange(other.counts, nullptr)), serial(other.serial) {}
  Tracked& operator=(Tracked&&) = delete;
  ~Tracked() {
    if (counts != nullptr) counts->dropped++;
  }
  Counts* counts;
  int serial;
};

using TrackedPool = Pool<Tracked>;

// Serials follow creation order from 1. Pool cannot be moved, so the returned temporary has to be
// built directly in the caller's variable.
TrackedPool make_pool(std::size_t capacity, Counts& counts) {
  return TrackedPool(capacity, [&counts] { return Tracked(&counts, ++counts.created); });
}

// The join runs calls one after another and lets the caller read what the body wrote. Each call is
// a new thread, so it gets its own pool thread ID on first use.
template <class F>
void on_new_thread(F&& body) {
  std::thread thread(std::forward<F>(body));
  thread.join();
}

TEST(Pool, OwnerThreadMakesOneValueAndReusesItWithoutALock) {
  Counts counts;
  TrackedPool pool = make_pool(4, counts);
  // The first round claims the pool and creates the value; the other 99 find this thread's ID in
  // the owner word.
  for (int round = 0; round < 100; ++round) {
    TrackedPool::Guard guard = pool.get();
    EXPECT_TRUE(guard.is_owner_value()) << "round " << round;
    EXPECT_EQ(guard->serial, 1) << "round " << round;
    EXPECT_EQ(PoolTesting::owner_word(pool), kPoolOwnerInUse);
    guard.release();
    EXPECT_EQ(PoolTesting::owner_word(pool), pool_thread_id());
  }
  EXPECT_EQ(counts.created, 1);
  // Releasing the owner value only writes the owner word, so nothing reaches a stack.
  for (std::size_t i = 0; i < pool.stack_count(); ++i) {
    EXPECT_TRUE(PoolTesting::stack(pool, i).values.empty()) << "stack " << i;
  }
}

TEST(Pool, SecondThreadKeepsItsValueOnItsStack) {
  Counts counts;
  TrackedPool pool = make_pool(3, counts);
  pool.get().release();  // this thread owns the pool
  on_new_thread([&] {
    const std::size_t index = pool_thread_id() % 3;
    // The owner word holds another thread's ID, so this call goes to the stack, locks it, finds it
    // empty and creates serial 2. Having got the lock, it does not mark the value for discard.
    TrackedPool::Guard first = pool.get();
    EXPECT_FALSE(first.is_owner_value());
    EXPECT_FALSE(first.discard());
    const Tracked* address = &first.value();
    EXPECT_EQ(first->serial, 2);
    first.release();
    ASSERT_EQ(PoolTesting::stack(pool, index).values.size(), 1u);
    TrackedPool::Guard second = pool.get();
    EXPECT_EQ(&second.value(), address) << "the pushed value comes back";
    EXPECT_TRUE(PoolTesting::stack(pool, index).values.empty());
  });
  EXPECT_EQ(counts.created, 2);
  EXPECT_EQ(counts.dropped, 0) << "the second value is back on its stack";
}

TEST(Pool, CapacityZeroGivesOneStack) {
  Counts counts;
  EXPECT_EQ(make_pool(0, counts).stack_count(), 1u);
  EXPECT_EQ(make_pool(1, counts).stack_count(), 1u);
  EXPECT_EQ(make_pool(7, counts).stack_count(), 7u);
}

TEST(Pool, BusyStackGivesAFreshValueThatIsDroppedOnRelease) {
  Counts counts;
  TrackedPool pool = make_pool(1, counts);
  pool.get().release();  // this thread owns the pool
  std::atomic<bool> locked{false};
  std::atomic<bool> done{false};
  // Holds the lock of the only stack until `done` is set. Waiting for `locked` makes sure the get
  // below finds the stack busy.
  std::thread holder([&] {
    while (!PoolTesting::stack(pool, 0).try_lock()) {
    }
    locked = true;
    while (!done) std::this_thread::yield();
    PoolTesting::stack(pool, 0).unlock();
  });
  while (!locked) std::this_thread::yield();
  on_new_thread([&] {
    TrackedPool::Guard guard = pool.get();
    EXPECT_TRUE(guard.discard());
    EXPECT_EQ(guard->serial, 2);
    guard.release();
    EXPECT_EQ(counts.dropped, 1) << "a discarded value is dropped, not kept";
  });
  done = true;
  holder.join();
  EXPECT_TRUE(PoolTesting::stack(pool, 0).values.empty());
}

TEST(Pool, PutBackOnABusyStackDropsTheValueAfterItsAttempts) {
  Counts counts;
  TrackedPool pool = make_pool(1, counts);
  pool.get().release();
  on_new_thread([&] {
    TrackedPool::Guard guard = pool.get();
    ASSERT_FALSE(guard.discard());
    // Locked only after the get, so that the guard holds a value meant for the stack, not a
    // discarded one.
    ASSERT_TRUE(PoolTesting::stack(pool, 0).try_lock());
    guard.release();  // ten failed attempts
    PoolTesting::stack(pool, 0).unlock();
    EXPECT_EQ(counts.dropped, 1);
    EXPECT_TRUE(PoolTesting::stack(pool, 0).values.empty());
  });
}

TEST(Pool, NestedUseByTheOwnerTakesTheStackPath) {
  Counts counts;
  TrackedPool pool = make_pool(2, counts);
  {
    TrackedPool::Guard outer = pool.get();
    ASSERT_TRUE(outer.is_owner_value());
    TrackedPool::Guard inner = pool.get();
    EXPECT_FALSE(inner.is_owner_value()) << "the owner word reads 1 while the outer is held";
    EXPECT_FALSE(inner.discard());
    EXPECT_NE(&inner.value(), &outer.value());
    EXPECT_EQ(inner->serial, 2);
  }  // both released at scope end
  // `inner` was destroyed first and went onto the stack; `outer` then put the thread ID back in
  // the owner word.
  EXPECT_EQ(PoolTesting::stack(pool, pool_thread_id() % 2).values.size(), 1u);
  TrackedPool::Guard again = pool.get();
  EXPECT_TRUE(again.is_owner_value()) << "the owner value is free again";
  EXPECT_EQ(counts.created, 2);
}

TEST(Pool, MovedHandleReleasesOnce) {
  Counts counts;
  TrackedPool pool = make_pool(1, counts);
  {
    TrackedPool::Guard first = pool.get();
    TrackedPool::Guard moved = std::move(first);
    EXPECT_TRUE(moved.is_owner_value());
    // The move marks the source as released, so its destructor does nothing.
    EXPECT_FALSE(first.is_owner_value());
  }
  EXPECT_EQ(PoolTesting::owner_word(pool), pool_thread_id());
}

TEST(Pool, DroppingThePoolDropsEveryValue) {
  Counts counts;
  {
    // The stack count matters: the two new threads get consecutive IDs, which differ modulo 2, so
    // the second finds its own stack empty and a third value is made. With one stack it would
    // reuse the first thread's value, and only two would be created.
    TrackedPool pool = make_pool(2, counts);
    pool.get().release();
    on_new_thread([&] { pool.get().release(); });
    on_new_thread([&] { pool.get().release(); });
  }
  EXPECT_EQ(counts.created, 3);
  EXPECT_EQ(counts.dropped, 3);
}

TEST(Pool, PlainFunctionCreatesMatchIndexVectors) {
  using IndexPool = Pool<std::vector<std::size_t>, std::vector<std::size_t> (*)()>;
  IndexPool pool(default_match_index_pool_capacity(), [] { return std::vector<std::size_t>(); });
  IndexPool::Guard guard = pool.get();
  EXPECT_TRUE(guard->empty());
  guard->push_back(7);
  guard.release();
  // The pool hands a value back as it was left, so the 7 is still there; a user who needs an empty
  // vector must clear it.
  EXPECT_EQ(pool.get()->size(), 1u) << "the owner gets its own vector back";
}

TEST(PoolDefaultCapacity, IsTheProcessorCountOrEight) {
  const std::size_t processors = platform::processor_count();
  const std::size_t expected = processors == 0 ? 8 : processors;
  EXPECT_EQ(default_pool_capacity(), expected);
  EXPECT_EQ(default_match_index_pool_capacity(), expected);
  std::vector<std::size_t> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes an element of its own, and the results are read only after the joins.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = default_pool_capacity(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected) << "thread " << i;
}

TEST(PoolDeathTest, HandleReleasedTwiceStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first release marks the guard as released; the second finds that mark and stops the child
  // process with the message.
  EXPECT_DEATH(
      {
        Counts counts;
        TrackedPool pool = make_pool(1, counts);
        TrackedPool::Guard guard = pool.get();
        guard.release();
        guard.release();
      },
      "pool guard released twice");
}

}  // namespace
}  // namespace zk::regex::util
