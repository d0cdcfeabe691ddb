// Pattern sets and sparse state sets: insertion, order, the constant-time
// clear of sparse sets (which leaves stale entries behind that must never
// count as members), and the capacity stops.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "regex/util/pattern_set.h"
#include "regex/util/sparse_set.h"

namespace zk::regex::util {
namespace {

// Reads the set through `iter()`, so a comparison with the result checks the order of the IDs as
// well as which are present.
std::vector<std::size_t> members(const PatternSet& set) {
  std::vector<std::size_t> out;
  for (PatternID pid : set.iter()) out.push_back(pid.as_usize());
  return out;
}

TEST(PatternSet, InsertTwiceCountsOnce) {
  PatternSet set(5);
  EXPECT_TRUE(set.is_empty());
  EXPECT_TRUE(set.insert(PatternID::must(4)));
  EXPECT_FALSE(set.insert(PatternID::must(4)));
  EXPECT_EQ(set.len(), 1u);
  EXPECT_TRUE(set.insert(PatternID::must(1)));
  // 4 went in before 1, yet the expected list is ascending: this set iterates by ID, not by
  // insertion.
  EXPECT_EQ(members(set), (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(set.debug(), "PatternSet { len: 2, capacity: 5, which: [1, 4] }");
  EXPECT_FALSE(set.is_full());
  // 1 and 4 are already members, so only 0, 2 and 3 are new; the length goes from 2 to 5, the
  // capacity.
  for (std::size_t p = 0; p < 5; ++p) (void)set.insert(PatternID::must(p));
  EXPECT_TRUE(set.is_full());
  EXPECT_EQ(set.capacity(), 5u);
  set.clear();
  EXPECT_TRUE(set.is_empty());
  EXPECT_EQ(members(set), std::vector<std::size_t>{});
}

TEST(PatternSet, TryInsertBeyondCapacity) {
  PatternSet set(3);
  // Capacity 3 admits the IDs 0 to 2, so 3 is the first one refused. The error carries both the
  // attempted ID and the capacity.
  auto result = set.try_insert(PatternID::must(3));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), (PatternSetInsertError{PatternID::must(3), 3}));
  EXPECT_EQ(set.try_insert(PatternID::must(2)).value(), true);
  PatternSet empty(0);
  // With capacity 0 the set counts as full while it holds nothing, and even ID 0 is refused.
  EXPECT_TRUE(empty.is_full());
  EXPECT_FALSE(empty.try_insert(PatternID::must(0)).ok());
}

TEST(PatternSet, IterAcrossWordsMatchesASortedSet) {
  std::mt19937 rng(7);
  PatternSet set(300);
  std::set<std::size_t> expected;
  for (int i = 0; i < 120; ++i) {
    const std::size_t p = rng() % 300;
    // `std::set::insert` reports in `second` whether the value was new, which is the same answer
    // the pattern set must give, repeated draws included.
    EXPECT_EQ(set.insert(PatternID::must(p)), expected.insert(p).second) << "pattern " << p;
  }
  EXPECT_EQ(members(set), std::vector<std::size_t>(expected.begin(), expected.end()));
  EXPECT_EQ(set.len(), expected.size());
}

TEST(PatternSetDeathTest, CapacityStops) {
  EXPECT_DEATH(PatternSet(2147483648u), "pattern set capacity exceeds limit of 2147483647");
  PatternSet set(2);
  EXPECT_DEATH((void)set.insert(PatternID::must(2)),
               "PatternSet should have sufficient capacity: PatternSetInsertError \\{ attempted: PatternID\\(2\\), "
               "capacity: 2 \\}");
}

// Uses `begin()` and `end()` rather than `iter()`, and yields insertion order, unlike the overload
// for pattern sets.
std::vector<std::size_t> members(const SparseSet& set) {
  std::vector<std::size_t> out;
  for (StateID sid : set) out.push_back(sid.as_usize());
  return out;
}

TEST(SparseSet, InsertionOrderAndMembership) {
  SparseSet set(10);
  EXPECT_TRUE(set.insert(StateID::must(7)));
  EXPECT_TRUE(set.insert(StateID::must(2)));
  EXPECT_FALSE(set.insert(StateID::must(7)));
  EXPECT_TRUE(set.insert(StateID::must(0)));
  EXPECT_EQ(members(set), (std::vector<std::size_t>{7, 2, 0}));
  EXPECT_EQ(set.iter().size(), 3u);
  EXPECT_TRUE(set.contains(StateID::must(2)));
  EXPECT_FALSE(set.contains(StateID::must(3)));
  // ID 10 equals the capacity; `contains` compares it with the vector size before indexing, so the
  // query is answered instead of reading past the end.
  EXPECT_FALSE(set.contains(StateID::must(10))) << "beyond the capacity";
  EXPECT_EQ(set.debug(), "SparseSet([StateID(7), StateID(2), StateID(0)])");
}

TEST(SparseSet, ClearForgetsMembersThatTheVectorsStillHold) {
  SparseSet set(4);
  (void)set.insert(StateID::must(3));
  set.clear();
  EXPECT_TRUE(set.is_empty());
  EXPECT_FALSE(set.contains(StateID::must(3)));
  // A stale position that points at another member's slot is not a member.
  (void)set.insert(StateID::must(1));
  // After the clear, ID 3 still has position 0 recorded. The length is 1 again, so that position
  // passes the length test, and only the comparison with `dense_[0]`, now 1, rejects it.
  EXPECT_FALSE(set.contains(StateID::must(3)));
  EXPECT_TRUE(set.insert(StateID::must(3)));
  EXPECT_EQ(members(set), (std::vector<std::size_t>{1, 3}));
}

TEST(SparseSet, AgreesWithAnOrderedReference) {
  std::mt19937 rng(99);
  SparseSet set(64);
  std::vector<std::size_t> order;
  for (int step = 0; step < 5000; ++step) {
    const std::size_t id = rng() % 64;
    // Roughly one step in 50 clears, so stale entries from earlier fillings build up under the
    // later inserts.
    if (rng() % 50 == 0) {
      set.clear();
      order.clear();
      continue;
    }
    // A vector with a linear search serves as the reference because it keeps insertion order,
    // which a `std::set` would lose.
    const bool fresh = std::find(order.begin(), order.end(), id) == order.end();
    if (fresh) order.push_back(id);
    ASSERT_EQ(set.insert(StateID::must(id)), fresh) << "step " << step << " id " << id;
    ASSERT_EQ(members(set), order) << "step " << step;
  }
}

TEST(SparseSets, SwapAndResizeTogether) {
  SparseSets sets(3);
  (void)sets.current.insert(StateID::must(1));
  sets.swap();
  EXPECT_TRUE(sets.current.is_empty());
  EXPECT_TRUE(sets.next.contains(StateID::must(1)));
  sets.resize(8);
  EXPECT_EQ(sets.current.capacity(), 8u);
  EXPECT_EQ(sets.next.capacity(), 8u);
  // Growing empties the sets too: ID 1, which the swap had moved into `next`, is gone.
  EXPECT_TRUE(sets.next.is_empty());
}

TEST(SparseSetDeathTest, CapacityStops) {
  // 2147483648 is one above the limit; `resize` checks this before it grows the vectors, so no
  // huge allocation is attempted.
  EXPECT_DEATH(SparseSet(2147483648u), "sparse set capacity cannot exceed 2147483647");
  SparseSet full(2);
  (void)full.insert(StateID::must(1));
  (void)full.insert(StateID::must(0));
  EXPECT_FALSE(full.insert(StateID::must(1))) << "a member of a full set is no new insert";
  // The leading number in the message is the current length, here 2, not the ID.
  EXPECT_DEATH((void)full.insert(StateID::must(5)), "2 exceeds capacity of 2 when inserting StateID\\(5\\)");
  SparseSet roomy(2);
  // A slot is free here, so it is the ID check that stops: 2 is not below the capacity 2. The
  // message still prints the length, 0.
  EXPECT_DEATH((void)roomy.insert(StateID::must(2)), "0 exceeds capacity of 2 when inserting StateID\\(2\\)");
}

}  // namespace
}  // namespace zk::regex::util
