// The front door: the impossible-input test (answered without a cache,
// counted through the pool's creations), the five searches, capture
// records, clones, the syntax options and the glob-set searches.
#include "regex/meta/regex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "regex/meta/builder.h"
#include "regex/meta/test_support.h"

namespace zk::regex::meta {
namespace {

using testing::regex_of;
using util::AnchoredMode;
using util::PatternID;
using util::SearchInput;
using util::SearchSpan;
using util::Slot;

// Checks that the three searches which apply the captures rule agree with `is_impossible`. A
// refused input must leave the pool's creation count at 0, which shows that the strategy was never
// asked.
TEST(MetaRegex, ImpossibleInputsAnswerWithoutACache) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string haystack;
    SearchSpan span;
    AnchoredMode mode;
    bool asked;  // whether the strategy (and so the pool) is reached
  };
  // The rows come mostly in pairs that differ in one fact, so each side of a rule is covered: 4
  // bytes fall short of `[a-z]{5}` while 5 reach it, and the same 4 bytes exceed a maximum of 3
  // only when the match is pinned at both ends.
  const Case cases[] = {
      {"start anchor from offset 1", "\\Afoo", "xfoo", {1, 4}, AnchoredMode::no(), false},
      {"start anchor from offset 0", "\\Afoo", "foox", {0, 4}, AnchoredMode::no(), true},
      {"end anchor before the end", "foo\\z", "foox", {0, 3}, AnchoredMode::no(), false},
      {"end anchor at the end", "foo\\z", "foox", {0, 4}, AnchoredMode::no(), true},
      {"minimum 5 over 4 bytes", "[a-z]{5}", "abcdefg", {0, 4}, AnchoredMode::no(), false},
      {"minimum 5 over 5 bytes", "[a-z]{5}", "abcdefg", {0, 5}, AnchoredMode::no(), true},
      {"empty span past its end", "[a-z]", "ab", {2, 1}, AnchoredMode::no(), false},
      {"anchored, end anchor, maximum 3, 4 bytes", "[a-c]{1,3}\\z", "abcd", {0, 4}, AnchoredMode::yes(), false},
      {"unanchored, end anchor, maximum 3, 4 bytes", "[a-c]{1,3}\\z", "abcd", {0, 4}, AnchoredMode::no(), true},
      {"start anchor, end anchor, maximum 3", "\\A[a-c]{1,3}\\z", "abcd", {0, 4}, AnchoredMode::no(), false},
  };
  for (const Case& c : cases) {
    const Regex regex = regex_of({c.pattern});
    SearchInput input(c.haystack);
    input.set_span(c.span);
    input.set_anchored(c.mode);
    EXPECT_EQ(regex.is_impossible(input, true), !c.asked) << c.name;
    const std::optional<util::PatternMatch> m = regex.search(input);
    const std::optional<util::MatchEnd> end = regex.find_end_for_searcher(input);
    // Two slots hold the start and end of the whole match, which is enough for these patterns
    // without groups.
    std::vector<Slot> slots(2, 0);
    const std::optional<PatternID> pid = regex.search_slots(input, slots);
    if (!c.asked) {
      EXPECT_FALSE(m) << c.name;
      EXPECT_FALSE(end) << c.name;
      EXPECT_FALSE(pid) << c.name;
      EXPECT_EQ(regex.caches_created(), 0u) << c.name;
    } else {
      // Three searches but one cache: each gives its cache back before the next asks, so the pool
      // makes a single one. Whether they matched is left open, since passing the impossible-input
      // test does not promise a match.
      EXPECT_EQ(regex.caches_created(), 1u) << c.name;
    }
  }
}

// With no groups kept, the three searches that report positions or patterns answer "no match" even
// though "foo" occurs in "xfoo"; the glob-set test turns that rule off and still finds it.
TEST(MetaRegex, NoCapturesMeansNoMatchButGlobMatchingStillAnswers) {
  Config none;
  none.set_which_captures(WhichCaptures::None);
  for (const std::string pattern : {"foo", "(foo)", "fo+"}) {
    const Regex regex = regex_of({pattern}, none);
    const SearchInput input("xfoo");
    EXPECT_FALSE(regex.search(input)) << pattern;
    EXPECT_FALSE(regex.find_end_for_searcher(input)) << pattern;
    EXPECT_FALSE(regex.search_slots(input, {})) << pattern;
    // Must come before the glob-set call below, which does take a cache.
    EXPECT_EQ(regex.caches_created(), 0u) << pattern;
    const std::string_view haystack = "xfoo";
    EXPECT_TRUE(regex.is_match_for_globset(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(haystack.data()), haystack.size())))
        << pattern;
  }
}

// Views the text as bytes without copying, so the string behind `s` must outlive the span.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs one haystack through the searches so that their answers can be compared. In "12 abc7 x" the
// letters begin at offset 3 and the digit sits at 6, so the leftmost match is 3..7.
TEST(MetaRegex, TheFiveSearches) {
  const Regex regex = regex_of({"(?<word>[a-z]+)(\\d)?"});
  const SearchInput input("12 abc7 x");
  const std::optional<util::PatternMatch> m = regex.search(input);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->span(), (SearchSpan{3, 7}));
  const std::optional<util::MatchEnd> end = regex.find_end_for_searcher(input);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->offset, 7u);
  util::Captures caps = regex.create_captures();
  // Three groups, the whole match and two written ones, with a start and an end each make 6 slots.
  ASSERT_EQ(caps.slots().size(), 6u);
  const std::optional<PatternID> pid = regex.search_slots(input, caps.slots_mut());
  // `search_slots` fills only the offsets; the record learns which pattern they belong to from
  // this call, so it comes before the groups are read.
  caps.set_pattern(pid);
  EXPECT_EQ(caps.get_group(1), (SearchSpan{3, 6}));
  EXPECT_EQ(caps.get_group(2), (SearchSpan{6, 7}));
  EXPECT_EQ(regex.group_info().to_index(PatternID::zero(), "word"), std::optional<std::size_t>(1));
  EXPECT_TRUE(regex.is_match_for_globset(bytes("x")));
  // The digit group is optional but the letters are not, so "x" matches and "42" does not.
  EXPECT_FALSE(regex.is_match_for_globset(bytes("42")));
}

// A new record has no pattern and all its slots read 0 until a search fills them. The count is (1
// whole match + 2 groups) * 2 = 6.
TEST(MetaRegex, CapturesOfOnePatternWithTwoGroupsHaveSixSlots) {
  const Regex regex = regex_of({"(a)(b)"});
  const util::Captures caps = regex.create_captures();
  EXPECT_EQ(caps.slots().size(), 6u);
  EXPECT_FALSE(caps.pattern());
  for (Slot s : caps.slots()) EXPECT_EQ(s, 0u);
}

// A clone starts with 0 caches and makes its first on its own search, while the strategy is the
// very same object, compared here by address.
TEST(MetaRegex, AcloneAnswersAlikeWithAnEmptyPool) {
  const Regex regex = regex_of({"(fo+)|bar"});
  const SearchInput input("xx foooo bar");
  const std::optional<util::PatternMatch> want = regex.search(input);
  ASSERT_EQ(regex.caches_created(), 1u);
  const Regex copy = regex.clone();
  EXPECT_EQ(copy.caches_created(), 0u);
  EXPECT_EQ(copy.search(input), want);
  EXPECT_EQ(copy.caches_created(), 1u);
  EXPECT_EQ(&copy.strategy(), &regex.strategy());
  EXPECT_EQ(copy.strategy_name(), regex.strategy_name());
  EXPECT_EQ(copy.memory_usage(), regex.memory_usage());
}

// Most options are tried with a haystack whose answer they flip, so an option lost on its way to
// the parser or translator shows up as a wrong result.
TEST(MetaRegex, SyntaxOptionsReachTheParserAndTranslator) {
  struct Case {
    std::string pattern;
    SyntaxConfig syntax;
    std::string haystack;
    bool matches;
  };
  SyntaxConfig plain;
  SyntaxConfig insensitive;
  insensitive.case_insensitive = true;
  SyntaxConfig multi;
  multi.multi_line = true;
  SyntaxConfig dotall;
  dotall.dot_matches_new_line = true;
  SyntaxConfig spaced;
  spaced.ignore_whitespace = true;
  SyntaxConfig ascii;
  ascii.unicode = false;
  SyntaxConfig greedless;
  greedless.swap_greed = true;
  SyntaxConfig nul;
  nul.line_terminator = 0;
  // "\xC3\xA9" is one non-ASCII letter in UTF-8, so `\w` takes it only in Unicode mode. With NUL
  // as line terminator the dot accepts a newline and refuses NUL; that haystack is given its
  // length of 3 because a plain literal would end at the NUL.
  const Case cases[] = {
      {"FOO", plain, "foo", false},         {"FOO", insensitive, "foo", true},
      {"^b", plain, "a\nb", false},         {"^b", multi, "a\nb", true},
      {"a.b", plain, "a\nb", false},        {"a.b", dotall, "a\nb", true},
      {"a b", spaced, "ab", true},          {"\\w", ascii, "\xC3\xA9", false},
      {"\\w", plain, "\xC3\xA9", true},     {"a.b", nul, "a\nb", true},
      {"a.b", nul, std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    Builder builder;
    builder.set_syntax(c.syntax);
    auto built = builder.build_many_from_strings(std::vector<std::string>{c.pattern});
    ASSERT_TRUE(built.ok()) << c.pattern;
    EXPECT_EQ(built.value().is_match_for_globset(bytes(c.haystack)), c.matches) << c.pattern;
  }
  Builder lazy;
  lazy.set_syntax(greedless);
  auto built = lazy.build_many_from_strings(std::vector<std::string>{"a+"});
  ASSERT_TRUE(built.ok());
  // Swapped greed makes `a+` lazy, so it stops after one byte, at 0..1 instead of 0..3.
  EXPECT_EQ(built.value().search(SearchInput("aaa"))->span(), (SearchSpan{0, 1}));
  SyntaxConfig bytes_allowed;
  bytes_allowed.utf8 = false;
  Builder raw;
  raw.set_syntax(bytes_allowed);
  // `(?-u:\xFF)` matches a byte that is never valid UTF-8, so it builds only once `utf8` is off;
  // the default builder must refuse it.
  EXPECT_TRUE(raw.build_many_from_strings(std::vector<std::string>{"(?-u:\\xFF)"}).ok());
  EXPECT_FALSE(Builder().build_many_from_strings(std::vector<std::string>{"(?-u:\\xFF)"}).ok());
}

// The terminator is set in `Config` alone and the syntax options keep their default, so a pass
// shows that the former governs `^`: "b" starts a line after NUL but no longer after a newline.
TEST(MetaRegex, TheLineTerminatorOptionReachesTheLineAnchors) {
  SyntaxConfig multi;
  multi.multi_line = true;
  Config nul;
  nul.set_line_terminator(0);
  Builder builder;
  builder.set_syntax(multi).configure(nul);
  auto built = builder.build_many_from_strings(std::vector<std::string>{"^b"});
  ASSERT_TRUE(built.ok());
  EXPECT_TRUE(built.value().is_match_for_globset(bytes(std::string_view("a\0b", 3))));
  EXPECT_FALSE(built.value().is_match_for_globset(bytes("a\nb")));
}

// `MatchKind::All` keeps one pattern from hiding another. "cab" holds patterns 0, 1 and 2, while
// `^x`, pattern 3, needs an "x" at offset 0.
TEST(MetaRegex, GlobSetSearchesReportEveryMatchingPattern) {
  Config all;
  all.set_match_kind(util::MatchKind::All).set_utf8_empty(false);
  const Regex regex = regex_of({"a", "b", "c", "^x"}, all);
  // The set's capacity of 4 equals the number of patterns, so each pattern ID from 0 to 3 has a
  // place.
  util::Pool<util::PatternSet> sets(8, [] { return util::PatternSet(4); });
  {
    auto set = regex.which_patterns_match_for_globset(bytes("cab"), sets);
    EXPECT_EQ(set->debug(), "PatternSet { len: 3, capacity: 4, which: [0, 1, 2] }");
  }
  {
    // The set from the pool is cleared first.
    auto set = regex.which_patterns_match_for_globset(bytes("xc"), sets);
    // Patterns 0 and 1 were in the previous result; their absence shows that nothing carries over
    // between searches.
    EXPECT_EQ(set->debug(), "PatternSet { len: 2, capacity: 4, which: [2, 3] }");
  }
  auto set = regex.which_patterns_match_for_globset(bytes("zzz"), sets);
  EXPECT_TRUE(set->is_empty());
}

// The option must be readable from the built regex, and a pool with two stacks must still serve a
// search.
TEST(MetaRegex, ThePoolCapacityOptionSetsTheStackCount) {
  Config two;
  two.set_pool_capacity(2);
  const Regex regex = regex_of({"a+b"}, two);
  EXPECT_TRUE(regex.search(SearchInput("aab")));
  EXPECT_EQ(regex.info().config().get_pool_capacity(), 2u);
}

// Ten thousand groups must fail to build under a limit of 100 * 2^20 = 104857600 bytes, and the
// error must carry that limit unchanged through the builder.
TEST(MetaRegex, ManyGroupsGiveTheSizeLimitThroughTheBuilder) {
  std::string groups;
  for (int i = 0; i < 10000; ++i) groups += "(a)";
  Config limit;
  limit.set_nfa_size_limit(100 * (1u << 20));
  Builder builder;
  builder.configure(limit);
  auto built = builder.build_many_from_strings(std::vector<std::string>{groups});
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().size_limit(), std::optional<std::uint64_t>(100 * (1u << 20)));
}

}  // namespace
}  // namespace zk::regex::meta
