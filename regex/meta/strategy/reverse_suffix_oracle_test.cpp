// Patterns that end in a literal, searched by the reverse-suffix strategy
// over generated English-like text, held against two outside engines: every
// successive leftmost-first match must have the same span. The text is
// ASCII, where the outside engines' classes and ours agree. The outside
// engines are linked into this test only.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/meta/test_support.h"
#include "regex/meta/testing/outside_engines.h"

namespace zk::regex::meta {
namespace {

using testing::Spans;

// Words, numbers with ordinal and verb endings, punctuation and line breaks.
std::string english_like(std::uint32_t seed, std::size_t words) {
  static const std::vector<std::string> vocabulary = {
      "the",     "of",    "and",      "Holmes",  "said", "Watson", "running", "1889",  "12th", "ing",
      "sitting", "was",   "a",        "morning", "3rd",  "ed",     "walked",  "Baker", "221",  "Street",
      "nothing", "thing", "everything", "9ing",  "I",    "in",     "to",      "his",   "42",   "bring"};
  std::mt19937 rng(seed);
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    out += vocabulary[rng() % vocabulary.size()];
    const std::uint32_t r = rng() % 20;
    out += r == 0 ? ".\n" : r == 1 ? ", " : r == 2 ? "  " : " ";
  }
  return out;
}

TEST(ReverseSuffixOracle, EnglishLikeText) {
  const std::vector<std::string> patterns = {
      "[0-9]+ing", "\\d+th",          "[0-9]+(?:st|nd|rd|th)", "\\w+\\s+Holmes", "[A-Z][a-z]*\\s+Street",
      "\\d+ing",   "[0-9]{2,4}ed",    "[0-9][0-9a-f]*ing",     "\\s+said",       "\\d(?:ing)?ing",
      "[0-9]+\\s*[a-z]+ing",          "(\\d+)ing", "[^a-z]+ing",
  };
  const Config dense = Config();  // the dense DFA where the pattern is small enough
  const Config lazy = Config().set_dfa(false);
  const Config small_cache = Config().set_dfa(false).set_hybrid_cache_capacity(4096);
  int chosen = 0;
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const std::string text = english_like(seed, 3000);
    for (const std::string& pattern : patterns) {
      RE2::Options options;
      options.set_log_errors(false);
      const RE2 re2(pattern, options);
      ASSERT_TRUE(re2.ok()) << pattern;
      const Spans first = testing::re2_matches(re2, text);
      const Spans second = testing::pcre2_matches(pattern, text);
      ASSERT_EQ(testing::describe(first), testing::describe(second)) << "the outside engines disagree on " << pattern;
      for (const Config* config : {&dense, &lazy, &small_cache}) {
        const Regex regex = testing::regex_of({pattern}, *config);
        if (regex.strategy_name() == "reverse suffix") ++chosen;
        const Spans got = testing::our_matches(regex, text);
        ASSERT_EQ(got, first) << pattern << " (" << regex.strategy_name() << "): " << testing::first_difference(got, first);
      }
    }
  }
  EXPECT_GE(chosen, 60) << "too few of the patterns got the reverse-suffix strategy";
}

}  // namespace
}  // namespace zk::regex::meta
