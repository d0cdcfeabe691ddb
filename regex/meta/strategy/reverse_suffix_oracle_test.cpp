// Patterns that end in a literal, searched by the reverse-suffix strategy
// over generated English-like text, held against two outside engines: every
// successive leftmost-first match must have the same span. The text is
// ASCII, where the outside engines' classes and ours agree. The outside
// engines are linked into this test only.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>
#include <re2/re2.h>

#include <random>
#include <string>
#include <vector>

#include "regex/meta/test_support.h"

namespace zk::regex::meta {
namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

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

Spans ours(const Regex& regex, const std::string& haystack) {
  Spans out;
  util::SearchInput input(haystack);
  std::size_t at = 0;
  while (at <= haystack.size()) {
    input.set_start(at);
    const std::optional<util::PatternMatch> m = regex.search(input);
    if (!m) break;
    out.emplace_back(m->start(), m->end());
    at = m->end() > m->start() ? m->end() : m->end() + 1;
  }
  return out;
}

Spans outside_re2(const RE2& re, const std::string& haystack) {
  Spans out;
  std::size_t at = 0;
  re2::StringPiece match;
  while (at <= haystack.size() && re.Match(haystack, at, haystack.size(), RE2::UNANCHORED, &match, 1)) {
    const std::size_t start = static_cast<std::size_t>(match.data() - haystack.data());
    out.emplace_back(start, start + match.size());
    at = match.size() > 0 ? start + match.size() : start + 1;
  }
  return out;
}

Spans outside_pcre2(const std::string& pattern, const std::string& haystack) {
  Spans out;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error,
                                   &error_offset, nullptr);
  if (code == nullptr) {
    ADD_FAILURE() << "the second outside engine refuses " << pattern;
    return out;
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  std::size_t at = 0;
  while (at <= haystack.size()) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(haystack.data()), haystack.size(), at, 0, data,
                               nullptr);
    if (rc < 0) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    out.emplace_back(ovector[0], ovector[1]);
    at = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return out;
}

std::string describe(const Spans& spans) {
  std::string out = std::to_string(spans.size()) + " matches:";
  for (std::size_t i = 0; i < spans.size() && i < 8; ++i) {
    out += " " + std::to_string(spans[i].first) + ".." + std::to_string(spans[i].second);
  }
  return out;
}

// The index of the first differing match, for the failure message.
std::string first_difference(const Spans& got, const Spans& want) {
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "match " + std::to_string(i) + ": " + std::to_string(got[i].first) + ".." +
             std::to_string(got[i].second) + " but expected " + std::to_string(want[i].first) + ".." +
             std::to_string(want[i].second);
    }
  }
  return describe(got) + " but expected " + describe(want);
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
      const Spans first = outside_re2(re2, text);
      const Spans second = outside_pcre2(pattern, text);
      ASSERT_EQ(describe(first), describe(second)) << "the outside engines disagree on " << pattern;
      for (const Config* config : {&dense, &lazy, &small_cache}) {
        const Regex regex = testing::regex_of({pattern}, *config);
        if (regex.strategy_name() == "reverse suffix") ++chosen;
        const Spans got = ours(regex, text);
        ASSERT_EQ(got, first) << pattern << " (" << regex.strategy_name() << "): " << first_difference(got, first);
      }
    }
  }
  EXPECT_GE(chosen, 60) << "too few of the patterns got the reverse-suffix strategy";
}

}  // namespace
}  // namespace zk::regex::meta
