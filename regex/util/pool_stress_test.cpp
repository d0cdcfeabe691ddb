// Twelve threads taking and releasing values of shared pools at once, with
// nested use. Each value is tagged with its holder while held, so a value
// handed to two threads at once is caught; each also counts its uses in a
// plain field, so that under ThreadSanitizer any unsynchronised sharing is
// reported as a race. When the pools are dropped, the uses of every value
// made must add up to the number of values taken.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "regex/util/pool.h"

namespace zk::regex::util {
namespace {

struct Totals {
  std::atomic<std::uint64_t> created{0};
  std::atomic<std::uint64_t> uses{0};
};

struct Tagged {
  explicit Tagged(Totals* totals) : totals(totals) {}
  Tagged(Tagged&& other) noexcept : totals(std::exchange(other.totals, nullptr)), uses(other.uses) {}
  Tagged& operator=(Tagged&&) = delete;
  ~Tagged() {
    if (totals != nullptr) totals->uses += uses;
  }
  Totals* totals;
  std::atomic<int> holder{0};
  std::uint64_t uses = 0;  // deliberately not atomic
};

using TaggedPool = Pool<Tagged>;

// Takes a value, checks that nobody else holds it, uses it and gives it back.
void use_once(TaggedPool& pool, int tag, std::atomic<int>& shared_seen) {
  TaggedPool::Guard guard = pool.get();
  if (guard->holder.exchange(tag, std::memory_order_relaxed) != 0) shared_seen++;
  guard->uses++;
  if (guard->holder.exchange(0, std::memory_order_relaxed) != tag) shared_seen++;
}

TEST(PoolStress, TwelveThreadsNeverShareAValue) {
  constexpr int kThreads = 12;
  constexpr int kRounds = 20000;
  Totals totals;
  std::atomic<int> shared_seen{0};
  std::uint64_t taken = 0;
  {
    // Three stacks for twelve threads: stacks are shared and often busy.
    TaggedPool wide(3, [&totals] {
      totals.created++;
      return Tagged(&totals);
    });
    // One stack: every non-owner thread meets on it.
    TaggedPool narrow(1, [&totals] {
      totals.created++;
      return Tagged(&totals);
    });
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round) {
          use_once(wide, t, shared_seen);
          if (round % 3 == 0) {
            // Nested: hold a wide value while taking a narrow one and
            // another wide one.
            TaggedPool::Guard outer = wide.get();
            if (outer->holder.exchange(t) != 0) shared_seen++;
            outer->uses++;
            use_once(narrow, t, shared_seen);
            use_once(wide, t, shared_seen);
            if (outer->holder.exchange(0) != t) shared_seen++;
          }
        }
      });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    const std::uint64_t nested_rounds = (kRounds + 2) / 3;
    taken = std::uint64_t{kThreads} * (kRounds + nested_rounds * 3);
  }
  EXPECT_EQ(shared_seen.load(), 0) << "a value was held by two threads at once";
  EXPECT_EQ(totals.uses.load(), taken) << "uses of all values made vs values taken; values made: "
                                       << totals.created.load();
}

}  // namespace
}  // namespace zk::regex::util
