// The identifiers against their common bound: conversions up to 2,147,483,646
// succeed, the next value fails with the attempted value, and the checked
// forms stop the program with the fixed messages.
#include "regex/util/identifiers.h"

#include <gtest/gtest.h>

#include <vector>

namespace zk::regex::util {
namespace {

// 2147483646 is `kMax`, the last value `new_` lets through, since it refuses only what is greater.
TEST(Identifiers, ConversionAcceptsUpToTheLargestValidValue) {
  auto largest = PatternID::new_(2147483646);
  ASSERT_TRUE(largest.ok());
  EXPECT_EQ(largest.value().as_u32(), 2147483646u);
  EXPECT_EQ(largest.value(), PatternID::max());
  EXPECT_EQ(StateID::new_(7).value().as_usize(), 7u);
  EXPECT_EQ(SmallIndex::new_(0).value(), SmallIndex::zero());
  // `one_more` gives a plain size, not an identifier, so even the largest identifier yields
  // 2147483647 without wrapping.
  EXPECT_EQ(StateID::new_unchecked(5).one_more(), 6u);
}

TEST(Identifiers, ConversionRefusesTheLimitWithTheAttemptedValue) {
  // One above the maximum: 2147483647 is a valid count of identifiers but not a valid identifier.
  auto pattern = PatternID::new_(2147483647);
  ASSERT_FALSE(pattern.ok());
  EXPECT_EQ(pattern.error().attempted(), 2147483647u);
  EXPECT_EQ(pattern.error().debug(), "PatternIDError(SmallIndexError { attempted: 2147483647 })");
  // This value does not fit in 32 bits. The bound is tested before the narrowing cast, so the
  // error carries the whole number and not its low 32 bits, 705032704.
  auto state = StateID::new_(5000000000u);
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().debug(), "StateIDError(SmallIndexError { attempted: 5000000000 })");
  auto small = SmallIndex::new_(2147483647);
  ASSERT_FALSE(small.ok());
  // The error of `SmallIndex` is the plain index error without a wrapper, so it is compared
  // directly.
  EXPECT_EQ(small.error(), SmallIndexError{2147483647});
}

TEST(Identifiers, DebugFormsNameTheType) {
  EXPECT_EQ(PatternID::must(3).debug(), "PatternID(3)");
  EXPECT_EQ(StateID::must(0).debug(), "StateID(0)");
  EXPECT_EQ(SmallIndex::must(12).debug(), "SmallIndex(12)");
}

TEST(Identifiers, IteratorYieldsEveryIdBelowTheCount) {
  std::vector<std::uint32_t> seen;
  for (PatternID pid : PatternID::iter(4)) seen.push_back(pid.as_u32());
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  std::size_t count = 0;
  // Each pass would add at least 1, even for identifier 0, so a count of 0 proves the body never
  // ran.
  for (StateID sid : StateID::iter(0)) count += sid.as_usize() + 1;
  EXPECT_EQ(count, 0u);
  // The full limit is allowed (it is not walked here).
  auto all = StateID::iter(StateID::kLimit);
  EXPECT_NE(all.begin(), all.end());
}

TEST(IdentifiersDeathTest, CheckedFormsStop) {
  EXPECT_DEATH((void)PatternID::must(2147483647), "PatternIDError\\(SmallIndexError \\{ attempted: 2147483647 \\}\\)");
  // 2147483648 is the first refused length; 2147483647 passes here, although `must` refuses it as
  // a value.
  EXPECT_DEATH((void)PatternID::iter(2147483648u),
               "cannot create iterator for PatternID when number of elements exceed 2147483647");
  EXPECT_DEATH((void)StateID::iter(2147483648u),
               "cannot create iterator for StateID when number of elements exceed 2147483647");
}

}  // namespace
}  // namespace zk::regex::util
