// The matcher interface against its rules: the iteration and empty-match
// rules through the two test matchers, reference expansion, terminator
// stripping, the terminator-exclusion test, the debug texts and the aborts.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "matcher/byte_set.h"
#include "matcher/captures.h"
#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/no_error.h"
#include "matcher/pattern_matcher.h"
#include "matcher/testing/byte_run_matcher.h"
#include "matcher/testing/literal_matcher.h"

namespace zk::matcher {
namespace {

using testing::ByteRunMatcher;
using testing::LiteralAlternative;
using testing::LiteralMatcher;
using testing::TestCaptures;

using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Collects the matches in the order reported. The callback's true asks for the next one, so the
// iteration runs to its end. The check is an EXPECT because gtest's ASSERT macros need a function
// returning void.
template <typename M>
Spans all_matches(const M& matcher, std::string_view haystack, std::size_t at = 0) {
  Spans spans;
  auto result = matcher.find_iter_at(haystack, at, [&](MatchRange m) {
    spans.emplace_back(m.start(), m.end());
    return true;
  });
  EXPECT_TRUE(result.ok());
  return spans;
}

// The same collection through the captures iteration, which refills one record for each match.
// Group 0 is read without a test, so it must be set whenever the callback runs.
template <typename M>
Spans all_capture_matches(const M& matcher, std::string_view haystack, std::size_t at = 0) {
  Spans spans;
  TestCaptures captures = matcher.new_captures().value();
  auto result = matcher.captures_iter_at(haystack, at, captures, [&](const TestCaptures& c) {
    spans.emplace_back(c.get(0)->start(), c.get(0)->end());
    return true;
  });
  EXPECT_TRUE(result.ok());
  return spans;
}

// Flattens the spans to text such as "(0,2)(3,3)", which makes a failed comparison readable. No
// matches give the empty string.
std::string show(const Spans& spans) {
  std::string out;
  for (const auto& [start, end] : spans) out += "(" + std::to_string(start) + "," + std::to_string(end) + ")";
  return out;
}

TEST(MatcherIteration, EmptyMatchRulesTable) {
  struct Case {
    const char* name;
    bool byte_run;  // a run matcher of 'a'; otherwise the literal alternation
    std::vector<std::string> literals;
    std::string haystack;
    std::size_t at;
    Spans expected;
  };
  // An empty match is dropped when it sits where the previous match ended. For runs of 'a' over
  // "aab", (0,2) is followed by an empty match at 2, which is skipped, and then by (3,3) at the
  // haystack's end. Over "baab", the empty match at 0 counts because nothing precedes it, while
  // the one at 3 touches (1,3) and is lost. Non-empty matches may touch, as (0,2) and (2,4) do.
  const Case cases[] = {
      {"only the empty string over abc", false, {""}, "abc", 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"runs of a over aab skip (2,2)", true, {}, "aab", 0, {{0, 2}, {3, 3}}},
      {"empty haystack, empty match", false, {""}, "", 0, {{0, 0}}},
      {"empty haystack, runs of a", true, {}, "", 0, {{0, 0}}},
      {"empty haystack, no empty match", false, {"x"}, "", 0, {}},
      {"non-empty matches back to back", false, {"ab"}, "ababxab", 0, {{0, 2}, {2, 4}, {5, 7}}},
      {"starting at the end", false, {""}, "ab", 2, {{2, 2}}},
      {"leftmost-first picks the earlier alternative", false, {"a", "ab"}, "ab", 0, {{0, 1}}},
      {"runs of a inside baab", true, {}, "baab", 0, {{0, 0}, {1, 3}, {4, 4}}},
      {"runs of a from an offset", true, {}, "aab", 1, {{1, 2}, {3, 3}}},
  };
  for (const Case& c : cases) {
    Spans got;
    Spans got_captures;
    // Both kinds of matcher go through both iterations against one expectation, so the find and
    // captures paths can't drift apart. `literals` is not read for a run matcher.
    if (c.byte_run) {
      const ByteRunMatcher matcher('a');
      got = all_matches(matcher, c.haystack, c.at);
      got_captures = all_capture_matches(matcher, c.haystack, c.at);
    } else {
      const LiteralMatcher matcher = LiteralMatcher::of(c.literals);
      got = all_matches(matcher, c.haystack, c.at);
      got_captures = all_capture_matches(matcher, c.haystack, c.at);
    }
    EXPECT_EQ(show(got), show(c.expected)) << c.name << ": haystack '" << c.haystack << "'";
    EXPECT_EQ(show(got_captures), show(c.expected)) << c.name << " (captures): haystack '" << c.haystack << "'";
  }
}

TEST(MatcherIteration, EmptyMatchesSplitNoCharacterAtCharBoundaries) {
  // The empty pattern over é (2 bytes), 日 (3 bytes) and 😀 (4 bytes) with a
  // byte of invalid UTF-8 (a lone continuation byte, a cut sequence, an
  // overlong form, a surrogate) between: only the offsets inside a valid
  // encoding are skipped, in both iterations.
  struct Case {
    const char* name;
    std::string haystack;
    Spans expected;
  };
  // In the first case é fills 0..2 and 日 fills 2..5, so offsets 1, 3 and 4 are skipped. Bytes that
  // form no valid encoding each stand alone: the three surrogate bytes give all four offsets. The
  // literal "\x80" "a" is written in two pieces because a hex escape would otherwise take the 'a'
  // as another digit.
  const Case cases[] = {
      {"two and three bytes", "\xc3\xa9\xe6\x97\xa5", {{0, 0}, {2, 2}, {5, 5}}},
      {"four bytes", "a\xf0\x9f\x98\x80", {{0, 0}, {1, 1}, {5, 5}}},
      {"a lone continuation byte splits nothing", "\x80" "a", {{0, 0}, {1, 1}, {2, 2}}},
      {"a cut sequence splits nothing", "\xe6\x97", {{0, 0}, {1, 1}, {2, 2}}},
      {"an overlong form splits nothing", "\xc0\xaf", {{0, 0}, {1, 1}, {2, 2}}},
      {"a surrogate splits nothing", "\xed\xa0\x80", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"above U+10FFFF splits nothing", "\xf4\x90\x80\x80", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"continuation bytes after a whole character", "\xc3\xa9\xa9", {{0, 0}, {2, 2}, {3, 3}}},
  };
  const LiteralMatcher matcher = LiteralMatcher::of({""});
  for (const Case& c : cases) {
    Spans got;
    // The free function is called directly in order to pass the empty-match mode, which the
    // `all_matches` helper doesn't do.
    auto result = iterate_matches(
        matcher, c.haystack, 0,
        [&](MatchRange m) {
          got.emplace_back(m.start(), m.end());
          return true;
        },
        EmptyMatches::CharBoundary);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(show(got), show(c.expected)) << c.name;
    Spans got_captures;
    // The captures iteration is a separate path, so the boundary rule is checked there too,
    // against the same expected spans.
    TestCaptures captures = matcher.new_captures().value();
    result = iterate_captures(
        matcher, c.haystack, 0, captures,
        [&](const TestCaptures& found) {
          got_captures.emplace_back(found.get(0)->start(), found.get(0)->end());
          return true;
        },
        EmptyMatches::CharBoundary);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(show(got_captures), show(c.expected)) << c.name << " (captures)";
  }
  // Non-empty matches are never dropped, and at any offset every empty one
  // counts.
  EXPECT_EQ(show(all_matches(LiteralMatcher::of({"\xa9"}), "\xc3\xa9")), "(1,2)");
  // Without the mode, offset 1 inside é is reported as well. With `CharBoundary` the same two
  // bytes give just 0 and 2.
  EXPECT_EQ(show(all_matches(matcher, "\xc3\xa9")), "(0,0)(1,1)(2,2)");
}

TEST(MatcherIteration, StopAnswerEndsTheIteration) {
  const LiteralMatcher matcher = LiteralMatcher::of({"a"});
  int calls = 0;
  // The first call answers true and the second false, so the iteration stops after two of the four
  // matches. Stopping early is still a success, not an error.
  ASSERT_TRUE(matcher.find_iter_at("aaaa", 0, [&](MatchRange) { return ++calls < 2; }).ok());
  EXPECT_EQ(calls, 2);
}

TEST(MatcherIteration, AnErrorEndsTheIterationWithIt) {
  LiteralMatcher matcher = LiteralMatcher::of({"a"});
  matcher.fail_with("engine failed");
  int calls = 0;
  // The callback would accept any match, so a count of zero shows that the error came before the
  // first report.
  auto result = matcher.find_iter_at("aaaa", 0, [&](MatchRange) { return ++calls > 0; });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "engine failed");
  EXPECT_EQ(calls, 0);
}

TEST(LiteralMatcher, LineStartAnchorSeesTheBytesBeforeAt) {
  const LiteralMatcher matcher({{"b", true, ""}});
  // The anchored 'b' matches at 0 and after the newlines at 1 and 5. The one at 4 follows an 'a'
  // and is passed over.
  EXPECT_EQ(show(all_matches(matcher, "b\nbab\nb", 0)), "(0,1)(2,3)(6,7)");
  // From offset 4 the 'b' at 4 follows 'a', so it is no line start.
  EXPECT_EQ(show(all_matches(matcher, "b\nbab\nb", 4)), "(6,7)");
  // The newline at 1 lies before the search offset but still makes 2 a line start. The result is
  // an absolute offset, not one counted from where the search began.
  const std::optional<MatchRange> at_two = matcher.find_at("b\nb", 2).value();
  ASSERT_TRUE(at_two.has_value());
  EXPECT_EQ(at_two->start(), 2u);
}

TEST(LiteralMatcher, GroupsNamesAndCandidates) {
  LiteralMatcher matcher({{"x", false, "first"}, {"y", false, "second"}});
  TestCaptures captures = matcher.new_captures().value();
  // Alternative k fills group k + 1 along with group 0. Here the second one matches at 2..3, so
  // group 1 took no part and group 3 doesn't exist. Both answer with none.
  ASSERT_TRUE(matcher.captures_at("..y", 0, captures).value());
  EXPECT_EQ(captures.get(0), MatchRange(2, 3));
  EXPECT_EQ(captures.get(1), std::nullopt);
  EXPECT_EQ(captures.get(2), MatchRange(2, 3));
  EXPECT_EQ(captures.get(3), std::nullopt);
  EXPECT_EQ(matcher.capture_index("second"), 2u);
  EXPECT_EQ(matcher.capture_index("third"), std::nullopt);
  EXPECT_EQ(matcher.find_match_end("..y").value(), 3u);
  // The position reported is the match end, 3, the same as `find_match_end` gives. After
  // `answer_candidates` the position stays and only the kind changes from confirmed to candidate.
  EXPECT_EQ(matcher.find_candidate_line("..y").value(), LineCandidate::confirmed(3));
  matcher.answer_candidates();
  EXPECT_EQ(matcher.find_candidate_line("..y").value(), LineCandidate::candidate(3));
  EXPECT_EQ(matcher.find_candidate_line("...").value(), std::nullopt);
}

// Group 1 = x, named "n"; group 2 took no part.
struct InterpolationFixture {
  LiteralMatcher matcher{{{"x", false, "n"}, {"y", false, "other"}}};
  std::string haystack = "x";
  // Members are initialized in declaration order, so `matcher` and `haystack` must stay above this
  // one: the lambda reads both while the fixture is still being built.
  TestCaptures captures = [this] {
    TestCaptures c = matcher.new_captures().value();
    EXPECT_TRUE(matcher.captures_at(haystack, 0, c).value());
    return c;
  }();
  std::string expand(std::string_view replacement) const {
    // The leading "<" shows that `interpolate` appends to `out` and leaves what it already holds.
    std::string out = "<";
    interpolate(
        captures, [&](std::string_view name) { return matcher.capture_index(name); }, haystack, replacement, out);
    return out;
  }
};

TEST(MatchCaptures, InterpolationTable) {
  const InterpolationFixture fixture;
  // A name takes as many name bytes as it can: "$1a" asks for a group called "1a" and expands to
  // nothing, while the braces in "${1}a" end the name early. "$01" is still group 1. "$$$" gives
  // one "$" for the pair and copies the last as it is. 4294967296 is too large for a group number
  // and is looked up as a name, whereas 4294967295 is a number with no group. Both expand to
  // nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"$1", "x"},
      {"${1}a", "xa"},
      {"$1a", ""},
      {"$01", "x"},
      {"$$1", "$1"},
      {"$", "$"},
      {"a$", "a$"},
      {"$-", "$-"},
      {"${}", "${}"},
      {"${1", "${1"},
      {"$7", ""},
      {"$4294967296", ""},
      {"$4294967295", ""},
      {"$n", "x"},
      {"${n}!", "x!"},
      {"$other", ""},
      {"$2", ""},
      {"$0$0", "xx"},
      {"${n", "${n"},
      {"$$$", "$$"},
      {"a$1b$$c", "a$c"},
      {"a${1}b$$c", "axb$c"},
      {"no references", "no references"},
      {"", ""},
  };
  for (const auto& [replacement, expected] : cases) {
    EXPECT_EQ(fixture.expand(replacement), std::string("<") + expected) << "replacement: " << replacement;
  }
}

TEST(LineTerminator, OperationsAndDebugTexts) {
  const LineTerminator newline;
  EXPECT_EQ(newline, LineTerminator::byte('\n'));
  // The two share 0x0A as their `as_byte`, so equality has to compare the CRLF flag as well.
  EXPECT_NE(newline, LineTerminator::crlf());
  EXPECT_EQ(LineTerminator::crlf(), LineTerminator::crlf());
  EXPECT_NE(LineTerminator::byte(0), newline);
  EXPECT_EQ(newline.as_byte(), '\n');
  EXPECT_EQ(LineTerminator::crlf().as_byte(), '\n');
  // The explicit length keeps the NUL, which would otherwise end the literal at length 0. The view
  // points into the temporary terminator, which lives until the comparison is finished.
  EXPECT_EQ(LineTerminator::byte(0).as_bytes(), std::string_view("\0", 1));
  EXPECT_EQ(LineTerminator::crlf().as_bytes(), "\r\n");
  EXPECT_TRUE(LineTerminator::crlf().is_crlf());
  EXPECT_FALSE(newline.is_crlf());
  EXPECT_EQ(LineTerminator::crlf().debug(), "LineTerminator(CRLF)");
  EXPECT_EQ(newline.debug(), "LineTerminator(Byte(10))");
  EXPECT_EQ(LineTerminator::byte(0).debug(), "LineTerminator(Byte(0))");
  EXPECT_EQ(LineTerminator::byte(255).debug(), "LineTerminator(Byte(255))");
}

TEST(LineTerminator, StripTable) {
  struct Case {
    std::string line;
    LineTerminator terminator;
    std::string expected;
  };
  // Under CRLF a lone LF is not the whole sequence, so "ab\n" stays as it is, and "\n" is shorter
  // than the sequence. Under LF just one byte goes, so "ab\r\n" keeps its CR. The NUL line needs
  // its length of 3 given, or the string would stop before the NUL.
  const Case cases[] = {
      {"ab\r\n", LineTerminator::crlf(), "ab"},
      {"ab\n", LineTerminator::crlf(), "ab\n"},
      {"\n", LineTerminator::crlf(), "\n"},
      {"\r\n", LineTerminator::crlf(), ""},
      {"", LineTerminator::crlf(), ""},
      {"ab\r\n", LineTerminator::byte('\n'), "ab\r"},
      {"ab", LineTerminator::byte('\n'), "ab"},
      {"\n", LineTerminator::byte('\n'), ""},
      {std::string("ab\0", 3), LineTerminator::byte(0), "ab"},
      {"", LineTerminator::byte('\n'), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strip_line_terminator(c.line, c.terminator), c.expected)
        << "line of " << c.line.size() << " bytes under " << c.terminator.debug();
  }
}

TEST(ExcludesLineTerminator, DeclaredTerminatorOrNeverMatchingByte) {
  ByteSet only_lf;
  only_lf.add('\n');
  ByteSet only_cr;
  only_cr.add('\r');
  struct Case {
    const char* name;
    std::optional<LineTerminator> declared;
    std::optional<ByteSet> never;
    LineTerminator searcher;
    bool expected;
  };
  // A declared terminator must equal the searcher's: LF declared doesn't satisfy a CRLF searcher.
  // A never-matching set is tested for the byte that ends lines, which is LF under CRLF too. So a
  // set with LF passes there and one with CR alone does not.
  const Case cases[] = {
      {"nothing declared", std::nullopt, std::nullopt, LineTerminator(), false},
      {"same byte terminator", LineTerminator(), std::nullopt, LineTerminator(), true},
      {"different terminator", LineTerminator::byte(0), std::nullopt, LineTerminator(), false},
      {"CRLF declared, CRLF searcher", LineTerminator::crlf(), std::nullopt, LineTerminator::crlf(), true},
      {"LF declared, CRLF searcher", LineTerminator(), std::nullopt, LineTerminator::crlf(), false},
      {"never LF, CRLF searcher", std::nullopt, only_lf, LineTerminator::crlf(), true},
      {"never CR only, CRLF searcher", std::nullopt, only_cr, LineTerminator::crlf(), false},
      {"never LF, NUL searcher", std::nullopt, only_lf, LineTerminator::byte(0), false},
      {"empty never set", std::nullopt, ByteSet(), LineTerminator(), false},
  };
  for (const Case& c : cases) {
    // A new matcher for each case keeps one case's declarations from leaking into the next.
    LiteralMatcher matcher = LiteralMatcher::of({"a"});
    if (c.declared) matcher.declare_line_terminator(*c.declared);
    if (c.never) matcher.declare_never_matching(*c.never);
    EXPECT_EQ(excludes_line_terminator(matcher, c.searcher), c.expected) << c.name;
  }
  // The answer depends on the run byte: runs of 'a' can't contain a newline, while runs of '\n'
  // consist of them.
  EXPECT_TRUE(excludes_line_terminator(ByteRunMatcher('a'), LineTerminator()));
  EXPECT_FALSE(excludes_line_terminator(ByteRunMatcher('\n'), LineTerminator()));
}

TEST(ByteSet, BitsOfTheFourWords) {
  ByteSet set;
  EXPECT_TRUE(set.is_empty());
  set.add(0);
  set.add(65);
  set.add(255);
  // Byte 0 is bit 0 of word 0, value 1. Byte 65 is bit 65 - 64 = 1 of word 1, value 2. Byte 255 is
  // bit 255 - 192 = 63 of word 3.
  EXPECT_EQ(set.words()[0], 1u);
  EXPECT_EQ(set.words()[1], 2u);
  EXPECT_EQ(set.words()[3], std::uint64_t{1} << 63);
  EXPECT_TRUE(set.contains(65));
  // 64 shares a word with 65, so this catches a test of the word instead of the bit.
  EXPECT_FALSE(set.contains(64));
  set.remove(65);
  EXPECT_FALSE(set.contains(65));
  // The counter is an int because a `std::uint8_t` would wrap from 255 to 0 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b) EXPECT_TRUE(ByteSet::full().contains(static_cast<std::uint8_t>(b)));
}

TEST(MatchRange, Operations) {
  const MatchRange range(2, 5);
  // `offset` moves both ends and keeps the length at 3, whereas `with_end` leaves the start at 2.
  EXPECT_EQ(range.offset(10), MatchRange(12, 15));
  EXPECT_EQ(range.with_end(7), MatchRange(2, 7));
  EXPECT_FALSE(range.is_empty());
  EXPECT_TRUE(MatchRange::zero(4).is_empty());
  EXPECT_EQ(range.length(), 3u);
  EXPECT_EQ(range.debug(), "2..5");
}

using MatcherDeathTest = ::testing::Test;

TEST(MatcherDeathTest, RangeWithStartAfterEnd) {
  EXPECT_DEATH({ [[maybe_unused]] MatchRange r(3, 2); }, "assertion failed: start <= end");
  EXPECT_DEATH({ [[maybe_unused]] MatchRange r = MatchRange(3, 4).with_end(1); }, "assertion failed: start <= end");
}

// A `NoError` has no text to show, so asking for it must end the program with this message instead
// of returning a string.
TEST(MatcherDeathTest, DisplayOfNoError) {
  EXPECT_DEATH({ [[maybe_unused]] std::string s = NoError{}.display(); },
               "BUG for NoError: an impossible error occurred");
}

}  // namespace
}  // namespace zk::matcher
