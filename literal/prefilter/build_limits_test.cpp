// A regex prefilter over needles whose DFA would pass the 32-bit identifier
// limit gives none (the regex engine then chooses another method). The build
// needs millions of states, so this case lives in an executable of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "literal/aho_corasick/testing/patterns.h"
#include "literal/prefilter/prefilter.h"

namespace zk::literal::prefilter {
namespace {

TEST(BuildLimitsTest, RegexPrefilterIsNoneWhenItsDfaOverflows) {
  // The same needles for which a demanded DFA with both start kinds fails.
  const std::vector<std::string> needles = aho_corasick::testing::random_patterns(64, 4'200'000);
  EXPECT_FALSE(AhoCorasick::new_from_byte_strings(needles).has_value());
}

}  // namespace
}  // namespace zk::literal::prefilter
