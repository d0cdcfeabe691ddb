// The reverse-inner strategy held against two outside engines on
// English-like text: every successive leftmost-first match of patterns
// with an inner literal (a name, a short word) between word and space
// runs. The text is ASCII, so the Unicode classes of our syntax and the
// ASCII classes of the outside engines agree. The outside engines are
// linked into this test only.
#include <gtest/gtest.h>
#include <re2/re2.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include "regex/meta/strategy/reverse_inner.h"
#include "regex/meta/test_support.h"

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

struct Pcre {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  ~Pcre() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

std::string span_text(std::size_t start, std::size_t end) { return std::to_string(start) + ".." + std::to_string(end); }

// Every successive match, each search starting where the last ended (one
// byte on after an empty match).
template <class Find>
std::vector<std::string> all_matches(std::size_t len, Find find) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= len) {
    std::size_t start = 0;
    std::size_t end = 0;
    if (!find(at, start, end)) break;
    out.push_back(span_text(start, end));
    at = end > start ? end : end + 1;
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
    Pcre pcre;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset,
                              nullptr);
    ASSERT_NE(pcre.code, nullptr) << pattern << ": error " << error;
    pcre.data = pcre2_match_data_create_from_pattern(pcre.code, nullptr);

    for (int h = 0; h < 4; ++h) {
      const std::string text = english_like(rng, 50000);
      auto ours_of = [&](const Regex& r) {
        return all_matches(text.size(), [&](std::size_t at, std::size_t& start, std::size_t& end) {
          util::SearchInput input(text);
          input.set_span({at, text.size()});
          const std::optional<util::PatternMatch> m = r.search(input);
          if (!m) return false;
          start = m->start();
          end = m->end();
          return true;
        });
      };
      const std::vector<std::string> ours = ours_of(regex);
      const std::vector<std::string> ours_lazy = ours_of(lazy);
      const std::vector<std::string> theirs = all_matches(text.size(), [&](std::size_t at, std::size_t& start,
                                                                           std::size_t& end) {
        re2::StringPiece match;
        if (!re2.Match(text, at, text.size(), RE2::UNANCHORED, &match, 1)) return false;
        start = static_cast<std::size_t>(match.data() - text.data());
        end = start + match.size();
        return true;
      });
      const std::vector<std::string> pcre_matches = all_matches(text.size(), [&](std::size_t at, std::size_t& start,
                                                                                 std::size_t& end) {
        const int rc = pcre2_match(pcre.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, 0,
                                   pcre.data, nullptr);
        if (rc <= 0) return false;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(pcre.data);
        start = ov[0];
        end = ov[1];
        return true;
      });
      ASSERT_EQ(ours, theirs) << "against the first outside engine, pattern " << pattern;
      ASSERT_EQ(ours, pcre_matches) << "against the second outside engine, pattern " << pattern;
      ASSERT_EQ(ours_lazy, theirs) << "with the lazy reverse DFA, pattern " << pattern;
      compared += static_cast<int>(ours.size());
    }
  }
  EXPECT_GT(compared, 3000) << "matches compared";
}

}  // namespace
}  // namespace zk::regex::meta::strategy
