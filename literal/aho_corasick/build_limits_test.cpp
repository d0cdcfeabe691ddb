// Builds at the 32-bit identifier limit: a DFA whose largest premultiplied
// state ID would pass 2^31 - 2. The automatic choice falls back to the
// contiguous NFA; a demanded DFA is a build error. Each build needs millions
// of states, so these cases live in an executable of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "literal/aho_corasick/builder.h"
#include "literal/aho_corasick/testing/patterns.h"

namespace zk::literal::aho_corasick {
namespace {

using testing::random_patterns;

TEST(BuildLimitsTest, AutomaticChoiceFallsBackFromAnOverflowingDfa) {
  // 100 patterns, the most the automatic choice tries a DFA for.
  const std::vector<std::string> patterns = random_patterns(100, 8'400'000);
  AhoCorasickBuilder builder;
  builder.prefilter(false);
  const BuildResult<AhoCorasick> built = builder.build(patterns);
  ASSERT_TRUE(built.ok()) << built.error().debug();
  EXPECT_EQ(built.value().kind(), AutomatonKind::ContiguousNFA);
}

TEST(BuildLimitsTest, DemandedDfaFails) {
  // With both start kinds the DFA holds two copies of its rows.
  const std::vector<std::string> needles = random_patterns(64, 4'200'000);
  AhoCorasickBuilder builder;
  builder.match_kind(MatchKind::LeftmostFirst)
      .prefilter(false)
      .start_kind(StartKind::Both)
      .kind(AutomatonKind::DFA);
  const BuildResult<AhoCorasick> built = builder.build(needles);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().kind().tag, BuildErrorKindTag::StateIDOverflow);
  EXPECT_EQ(built.error().kind().max, kMaxId);
  EXPECT_GT(built.error().kind().requested_max, kMaxId);
}

}  // namespace
}  // namespace zk::literal::aho_corasick
