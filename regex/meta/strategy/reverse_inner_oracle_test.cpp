// The reverse-inner strategy held against two outside engines on
// English-like text: every successive leftmost-first match of patterns
// with an inner literal (a name, a short word) between word and space
// runs. The text is ASCII, so the Unicode classes of our syntax and the
// ASCII classes of the outside engines agree. The outside engines are
// linked into this test only.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>
#include <string>
#include <vector>

#include "regex/meta/strategy/reverse_inner.h"
#include "regex/meta/test_support.h"
#include "regex/meta/testing/outside_engines.h"

namespace zk::regex::meta::strategy {
namespace {

// Sentences of common words with a few names, commas and line breaks.
std::string english_like(std::mt19937& rng, std::size_t len) {
  static const char* const kWords[] = {"the",     "of",    "and",  "to",     "a",       "in",    "that",
                                       "it",      "was",   "he",   "said",   "Holmes",  "Watson", "Sherlock",
                                       "Baker",   "street", "door", "night",  "upon",    "which", "my",
                                       "friend",  "1895",  "42",   "Holmes's", "Lestrade", "Mr",   "I"};
  static const char* const kGaps[] = {" ", " ", " ", "  ", ", ", ". ", "\n", " -- ", "\t"};
  std::string out;
  while (out.size() < len) {
    out += kWords[rng() % std::size(kWords)];
    out += kGaps[rng() % std::size(kGaps)];
  }
  return out;
}

TEST(ReverseInnerOracle, EnglishLikeText) {
  const std::vector<std::string> patterns = {
      "\\w+\\s+Holmes\\s+\\w+", "[a-z]+\\s+Watson\\b",    "\\w+ said\\s+\\w+",      "[A-Z][a-z]+\\s+street\\b",
      "\\d+\\s+Baker\\s+\\w+",   "\\w+, the\\s+\\w+",      "\\b\\w+\\s+Holmes's\\b", "[a-z]+ -- Mr\\s+\\w+",
      "\\w+\\s+of\\s+the\\b",   "(\\w+)\\s+(upon)\\s+\\w", "\\w{2,4}\\s+door\\w*",
  };
  std::mt19937 rng(1895);
  int compared = 0;
  for (const std::string& pattern : patterns) {
    const Regex regex = testing::regex_of({pattern});
    ASSERT_EQ(regex.strategy_name(), "reverse inner") << pattern;
    const Regex lazy = testing::regex_of({pattern}, Config().set_dfa(false));
    RE2::Options options;
    options.set_log_errors(false);
    const RE2 re2(pattern, options);
    ASSERT_TRUE(re2.ok()) << pattern << ": " << re2.error();
    for (int h = 0; h < 4; ++h) {
      const std::string text = english_like(rng, 50000);
      const testing::Spans ours = testing::our_matches(regex, text);
      const testing::Spans ours_lazy = testing::our_matches(lazy, text);
      const testing::Spans theirs = testing::re2_matches(re2, text);
      const testing::Spans pcre_matches = testing::pcre2_matches(pattern, text);
      ASSERT_EQ(ours, theirs) << "against the first outside engine, pattern " << pattern << ": "
                              << testing::first_difference(ours, theirs);
      ASSERT_EQ(ours, pcre_matches) << "against the second outside engine, pattern " << pattern << ": "
                                    << testing::first_difference(ours, pcre_matches);
      ASSERT_EQ(ours_lazy, theirs) << "with the lazy reverse DFA, pattern " << pattern << ": "
                                   << testing::first_difference(ours_lazy, theirs);
      compared += static_cast<int>(ours.size());
    }
  }
  EXPECT_GT(compared, 3000) << "matches compared";
}

}  // namespace
}  // namespace zk::regex::meta::strategy
