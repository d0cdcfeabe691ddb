// The searcher's guarantees over random patterns, options and many-line
// haystacks (see testing/properties.h): no match holds the terminator or a
// never-matching byte, every line matches as the PikeVM alone says, and a
// whole-buffer search selects the same lines with and without the fast line
// regex. Patterns and haystacks share a small alphabet of letters of both
// cases, a non-ASCII letter, word and non-word bytes and every terminator
// byte, so that boundaries, case folding, stripping and bans all happen.
// Lists of patterns parsed one by one must mean what their joined text
// means.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "regex/syntax/hir/hir.h"
#include "regex/syntax/unicode/escape.h"
#include "regexmatcher/matcher.h"
#include "regexmatcher/testing/properties.h"

namespace zk::regexmatcher {
namespace {

namespace hir = regex::syntax::hir;
using matcher::LineTerminator;

std::string random_pattern(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "a",      "b",      "c",     "A",      "B",       "foo",    "Foo",    "\xC3\xA9", "\xC3\x89", " ",
      "_",      "1",      ".",     "\\w",    "\\W",     "\\d",    "\\s",    "[ab]",     "[^a]",     "[a-c]",
      "[A-Z]",  "\\b",    "\\B",   "^",      "$",       "\\A",    "\\z",    "\\n",      "\\r",      "\\x00",
      "[\\n]",  "[\\na]", "(?i)",  "(?-u)",  "\\b{start}", "\\<",  "\\>",   "(?s).",    "(?R)$",    "\\pL",
      "[^\\n]", "x",      "foo",   "bar",    "quux",    "ab",     "\\x{ff}"};
  static const char* const kSuffixes[] = {"", "", "", "*", "+", "?", "{2}", "{1,3}", "*?"};
  std::uniform_int_distribution<int> count(1, 5);
  std::string out;
  const int n = count(rng);
  int open = 0;
  for (int i = 0; i < n; ++i) {
    switch (rng() % 8) {
      case 0:
        out += "(";
        ++open;
        break;
      case 1:
        if (open > 0) {
          out += ")";
          --open;
        }
        break;
      case 2:
        out += "|";
        break;
      default:
        break;
    }
    out += kPieces[rng() % std::size(kPieces)];
    out += kSuffixes[rng() % std::size(kSuffixes)];
  }
  while (open-- > 0) out += ")";
  return out;
}

std::string random_haystack(std::mt19937& rng) {
  static const char* const kPieces[] = {"a",  "b",  "c",  "A",  "B",    "foo",      "Foo",      "bar", "quux",
                                        " ",  "_",  "1",  "\n", "\n",   "\r\n",     "\r",       "\0",  "\xC3\xA9",
                                        "\xC3\x89", "\xFF", "x", "ab", "\n\n", "foobar"};
  std::uniform_int_distribution<int> count(0, 30);
  std::string out;
  const int n = count(rng);
  for (int i = 0; i < n; ++i) {
    const char* piece = kPieces[rng() % std::size(kPieces)];
    out += piece[0] == '\0' ? std::string(1, '\0') : std::string(piece);
  }
  return out;
}

RegexBackedConfig random_config(std::mt19937& rng) {
  RegexBackedConfig config;
  switch (rng() % 3) {
    case 1: config.case_insensitive = true; break;
    case 2: config.case_smart = true; break;
    default: break;
  }
  switch (rng() % 4) {
    case 1: config.word = true; break;
    case 2: config.whole_line = true; break;
    default: break;
  }
  config.fixed_strings = rng() % 4 == 0;
  config.unicode = rng() % 4 != 0;
  // CRLF line anchors come with the CRLF terminator, but in multi-line
  // mode (no terminator) and with NUL-terminated records.
  switch (rng() % 5) {
    case 0:
      config.line_terminator.reset();
      config.crlf = rng() % 3 == 0;
      break;
    case 1:
      config.line_terminator = LineTerminator::crlf();
      config.crlf = true;
      break;
    case 2:
      config.line_terminator = LineTerminator::byte(0);
      config.crlf = rng() % 3 == 0;
      break;
    default: config.line_terminator = LineTerminator::byte('\n'); break;
  }
  if (!config.line_terminator) config.dot_matches_new_line = rng() % 2 == 0;
  if (rng() % 3 == 0) config.ban = 0;
  return config;
}

TEST(RegexBackedProperties, RandomPatternsOptionsAndHaystacks) {
  std::mt19937 rng(20261226);
  int built = 0;
  for (int round = 0; round < 3000; ++round) {
    const RegexBackedConfig config = random_config(rng);
    std::vector<std::string> patterns;
    const int count = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < count; ++i) patterns.push_back(random_pattern(rng));
    const testing::PropertyChecker checker(config, patterns);
    if (checker.built()) ++built;
    for (int h = 0; h < 4; ++h) {
      const std::string haystack = random_haystack(rng);
      const std::optional<std::string> failure = checker.check(haystack);
      ASSERT_FALSE(failure) << *failure;
    }
  }
  // Most random pattern lists build (the rest exercise the error paths).
  EXPECT_GT(built, 1000);
}

// The expression of `patterns` read as the one text "(?:p1)|(?:p2)|...",
// each escaped under fixed strings: what the list must mean whenever no
// pattern's syntax reaches past its own end.
platform::Result<MatcherHir, RegexBackedError> joined_text_expression(const RegexBackedConfig& config,
                                                                       const std::vector<std::string>& patterns) {
  std::string joined;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) joined += '|';
    joined += "(?:";
    joined += config.fixed_strings ? regex::syntax::unicode::escape(patterns[i]) : patterns[i];
    joined += ')';
  }
  RegexBackedConfig as_one = config;
  as_one.fixed_strings = false;
  // The wrapping group nests every pattern one level deeper.
  as_one.nest_limit = config.nest_limit + 2;
  return RegexBackedMatcherBuilder::build_hir(as_one, std::vector<std::string>{joined});
}

TEST(RegexBackedProperties, PatternsParsedAloneMeanTheirJoinedText) {
  // Every list whose patterns stay within themselves gives the expression
  // of its joined text, capture groups numbered on across the patterns
  // (also past a group that a repetition of zero drops); a list that fails
  // fails both ways, with the same text unless one pattern's syntax is at
  // fault.
  std::mt19937 rng(20261227);
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    const RegexBackedConfig config = random_config(rng);
    std::vector<std::string> patterns;
    const int count = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < count; ++i) {
      std::string pattern = random_pattern(rng);
      switch (rng() % 6) {
        case 0: pattern += "(q){0}"; break;
        case 1: pattern = "(?P<g" + std::to_string(i) + ">" + pattern + ")"; break;
        case 2: pattern = "(" + pattern + ")|(z)"; break;
        default: break;
      }
      patterns.push_back(std::move(pattern));
    }
    const auto alone = RegexBackedMatcherBuilder::build_hir(config, patterns);
    if (alone.ok() && alone.value().plain_literals) continue;
    const auto joined = joined_text_expression(config, patterns);
    std::string shown;
    for (const std::string& pattern : patterns) shown += " /" + pattern + "/";
    ASSERT_EQ(alone.ok(), joined.ok()) << shown << (alone.ok() ? joined.error() : alone.error()).debug();
    if (alone.ok()) {
      ++compared;
      ASSERT_EQ(alone.value().hir, joined.value().hir)
          << shown << "\n" << hir::debug(alone.value().hir) << "\n" << hir::debug(joined.value().hir);
    } else if (!alone.error().pattern()) {
      ASSERT_EQ(alone.error().display(), joined.error().display()) << shown;
    }
  }
  EXPECT_GT(compared, 1000);
}

TEST(RegexBackedProperties, FastLineRegexPatterns) {
  // Patterns that get a fast line regex, over haystacks that hold their
  // literals in matching and non-matching lines.
  const std::vector<std::string> patterns[] = {
      {"\\w+foo\\d"}, {"\\bfoo\\w*"}, {"[a-z_]+(?:foo|bar)[0-9_]+"}, {"\\w*quux"}, {"\\w{2}foo"},
  };
  std::mt19937 rng(7);
  for (const std::vector<std::string>& list : patterns) {
    for (const bool word : {false, true}) {
      RegexBackedConfig config;
      config.line_terminator = LineTerminator::byte('\n');
      config.word = word;
      const testing::PropertyChecker checker(config, list);
      ASSERT_TRUE(checker.built()) << list[0];
      EXPECT_NE(checker.matcher()->fast_line_regex(), nullptr) << list[0];
      for (int h = 0; h < 300; ++h) {
        const std::string haystack = random_haystack(rng);
        const std::optional<std::string> failure = checker.check(haystack);
        ASSERT_FALSE(failure) << *failure;
      }
    }
  }
}

TEST(RegexBackedProperties, StrayContinuationByteAtALineStart) {
  // Backwards from just after a stray continuation byte that opens a line,
  // the whole buffer decodes the terminator before it (a non-word
  // character), the line alone invalid UTF-8: a Unicode word assertion may
  // hold in the buffer only. Every line selected line by line must still be
  // selected in the buffer.
  struct Row {
    const char* pattern;
    LineTerminator terminator;
    std::string haystack;
  };
  const Row rows[] = {
      {"e", LineTerminator::byte('\n'), std::string("x\n\xA2" "e\n")},
      {".", LineTerminator::crlf(), std::string("\0\xB0\xDF%\0" "0`\0\0\x9B\xA9\n\xA2.\"\xB6:(]a", 20)},
  };
  for (const Row& row : rows) {
    RegexBackedConfig config;
    config.line_terminator = row.terminator;
    config.crlf = row.terminator.is_crlf();
    config.word = true;
    config.fixed_strings = true;
    const std::vector<std::string> patterns{row.pattern};
    const testing::PropertyChecker checker(config, patterns);
    ASSERT_TRUE(checker.built()) << row.pattern;
    const std::optional<std::string> failure = checker.check(row.haystack);
    EXPECT_FALSE(failure) << *failure;
  }
}

}  // namespace
}  // namespace zk::regexmatcher
