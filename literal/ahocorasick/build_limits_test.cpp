// Builds at the 32-bit identifier limit: a DFA whose largest premultiplied
// state ID would pass 2^31 - 2. The automatic choice falls back to the
// contiguous NFA; a demanded DFA is a build error, and the regex prefilter
// constructor gives none. Each build needs millions of states, so these
// cases live in an executable of their own.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "literal/ahocorasick/builder.h"
#include "literal/ahocorasick/regex_prefilters.h"

namespace zk::literal::aho_corasick {
namespace {

// `count` patterns of random bytes, `total` bytes in all. Random bytes make
// a trie with one state per byte and 256 byte classes (a DFA row of 256
// entries), so a DFA of about 2^31 / 256 states overflows.
std::vector<std::string> random_patterns(std::size_t count, std::size_t total) {
  std::mt19937 rng(20261221);
  std::vector<std::string> out(count);
  for (std::string& p : out) {
    p.resize(total / count);
    for (char& c : p) c = static_cast<char>(rng());
  }
  return out;
}

TEST(BuildLimitsTest, AutomaticChoiceFallsBackFromAnOverflowingDfa) {
  // 100 patterns, the most the automatic choice tries a DFA for.
  const std::vector<std::string> patterns = random_patterns(100, 8'400'000);
  AhoCorasickBuilder builder;
  builder.prefilter(false);
  const BuildResult<AhoCorasick> built = builder.build(patterns);
  ASSERT_TRUE(built.ok()) << built.error().debug();
  EXPECT_EQ(built.value().kind(), AutomatonKind::ContiguousNFA);
}

TEST(BuildLimitsTest, DemandedDfaFailsAndTheRegexPrefilterIsNone) {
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

  EXPECT_FALSE(prefilter::AhoCorasick::new_from_byte_strings(needles).has_value());
}

}  // namespace
}  // namespace zk::literal::aho_corasick
