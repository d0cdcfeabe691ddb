// The one-pass DFA's build refusals, its searches on the cases where its
// rules matter (anchoring, per-pattern starts, the match-wins stop, earliest,
// empty matches inside a character, assertions) and its debug text.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "regex/nfa/onepass.h"
#include "regex/nfa/testing/engines.h"

namespace zk::regex::nfa {
namespace {

using util::AnchoredMode;
using util::MatchKind;
using util::PatternID;
using util::SearchInput;
using util::Slot;

// Joins `n` copies with nothing between them, so `repeat("(a)", 3)` is `(a)(a)(a)` with three
// separate groups. An `n` of zero or less gives an empty string.
std::string repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// The build of `patterns` under `config`: "ok" or the error's debug form.
std::string build_outcome(const std::vector<std::string>& patterns, const onepass::Config& config) {
  // A pattern the NFA compiler rejects gets its own text, which no expected string equals, so it
  // can't pass for a refusal by the one-pass builder.
  std::optional<thompson::NFA> nfa = testing::nfa_of_patterns(patterns);
  if (!nfa) return "NFA failed";
  auto dfa = onepass::Builder::build(config, *nfa);
  return dfa.ok() ? "ok" : dfa.error().debug();
}

// Compares the full error text, so a build refused for a different reason than the expected one
// fails the test just as a successful build would.
TEST(OnePassBuild, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> patterns;
    // In a row, none means building with the limit switched off, not leaving the option unset; the
    // value goes to `set_size_limit` as it is.
    std::optional<std::size_t> size_limit;
    std::string expected;
  };
  // The part shared by the ambiguity errors; each row appends its reason and the closing quote and
  // brace.
  const std::string ambiguous = "Ambiguous { reason: \"";
  // The group limit is counted over the patterns together: 9 + 8 = 17 is refused although each
  // pattern alone stays under 16. In `(a)b|(a)c` the byte a would have to open group 1 on one
  // branch and group 2 on the other, and a single transition can't carry both. `a*|b*` gets to the
  // same state down both branches without reading a byte, and two empty patterns get to two match
  // states that way. Plain word boundaries and line anchors are accepted, while word-start and
  // half-boundary assertions are refused.
  const std::vector<Case> cases = {
      {"sixteen groups", {repeat("(a)", 16)}, std::nullopt, "ok"},
      {"seventeen groups", {repeat("(a)", 17)}, std::nullopt, ambiguous + "too many explicit capturing groups (max is 16)\" }"},
      {"sixteen groups over two patterns", {repeat("(a)", 9), "x" + repeat("(b)", 8)}, std::nullopt,
       ambiguous + "too many explicit capturing groups (max is 16)\" }"},
      {"same byte, other slots", {"(a)b|(a)c"}, std::nullopt, ambiguous + "conflicting transition\" }"},
      {"same byte, other target", {"(?:ab|ac)(x)"}, std::nullopt, "ok"},
      {"same byte, other match-wins", {"a(?:(b)|)b"}, std::nullopt, ambiguous + "conflicting transition\" }"},
      {"one state by two paths", {"a*|b*"}, std::nullopt, ambiguous + "multiple epsilon transitions to same state\" }"},
      {"two match states", {"", ""}, std::nullopt, ambiguous + "multiple epsilon transitions to match state\" }"},
      {"ascii word start", {"(?-u:\\b{start})a"}, std::nullopt, "LookUnsupported { look: WordStartAscii }"},
      {"unicode word end half", {"a\\b{end-half}"}, std::nullopt, "LookUnsupported { look: WordEndHalfUnicode }"},
      {"word boundaries are fine", {"\\b(a)(?-u:\\B)"}, std::nullopt, "ok"},
      {"line anchors are fine", {"(?m:^)(a)(?m:$)", "(?R:^)b\\z"}, std::nullopt, "ok"},
      // Three byte classes and EOI: rows of 8 words, 64 bytes; four states
      // and one start entry take 260 bytes.
      {"size limit below one row", {"(a)b"}, 63, "SizeLimitExceeded { limit: 63 }"},
      {"size limit one byte short", {"(a)b"}, 259, "SizeLimitExceeded { limit: 259 }"},
      {"size limit exact", {"(a)b"}, 260, "ok"},
  };
  for (const Case& c : cases) {
    onepass::Config config;
    config.set_size_limit(c.size_limit);
    // EXPECT lets the remaining rows run after a failure, and the name tells which row it was.
    EXPECT_EQ(build_outcome(c.patterns, config), c.expected) << c.name;
  }
}

// Pins the numbers that the size-limit rows above depend on: a change in the table layout has to
// be made in both tests.
TEST(OnePassBuild, MemoryUsageCountsTableAndStarts) {
  std::optional<thompson::NFA> nfa = testing::nfa_of_patterns({"(a)b"});
  ASSERT_TRUE(nfa);
  auto dfa = onepass::Builder::build(onepass::Config(), *nfa);
  ASSERT_TRUE(dfa.ok());
  // Four rows of 8 words at 8 bytes each make 256, and one 4-byte start entry makes 260, the same
  // figure as the exact size limit.
  EXPECT_EQ(dfa.value().memory_usage(), 4u * 8 * 8 + 4);
  EXPECT_EQ(dfa.value().state_len(), 4u);
  // Match states hold the highest IDs, so one comparison with this ID tells them apart. Here the
  // IDs run from 0 to 3 and just the last one matches.
  EXPECT_EQ(dfa.value().min_match_id().as_usize(), 3u);
  onepass::Config per_pattern;
  // Each option widens a different part: per-pattern starts add a start entry, and turning byte
  // classes off gives each byte value its own column.
  per_pattern.set_starts_for_each_pattern(true).set_byte_classes(false);
  auto wide = onepass::Builder::build(per_pattern, *nfa);
  ASSERT_TRUE(wide.ok());
  // 256 classes and the pattern-epsilons column: 512 words per row.
  EXPECT_EQ(wide.value().stride(), 512u);
  // Still four states, as pattern 0's own start needs no extra row here: 4 × 512 × 8 = 16384 bytes
  // of table. The start for the whole set and the start for pattern 0 add 4 bytes each, 16392 in
  // total.
  EXPECT_EQ(wide.value().memory_usage(), 4u * 512 * 8 + 2 * 4);
}

// One search: its input and the expected outcome ("none", "error: ..." or
// "p0 [0..2, 1..2]": the pattern and every slot pair of the list).
struct SearchCase {
  // The table below uses designated initializers, which must name fields in the order they are
  // declared here. Moving a field therefore means reordering the rows that set it; fields left out
  // take their defaults.
  const char* name;
  std::vector<std::string> patterns;
  std::string haystack;
  // A byte offset, which may fall inside a multi-byte character; some rows do this on purpose.
  std::size_t start = 0;
  std::optional<std::size_t> end = std::nullopt;  // default: the haystack's length
  // Anchored by default because an unanchored search is an error unless the NFA is itself anchored
  // at its start.
  AnchoredMode anchored = AnchoredMode::yes();
  bool earliest = false;
  MatchKind kind = MatchKind::LeftmostFirst;
  bool per_pattern = false;
  // Zero is a real value, a search that records no slots, and differs from none. An odd count cuts
  // a pair in half, which prints as `0..?`.
  std::optional<std::size_t> slot_len = std::nullopt;  // default: every slot
  std::string expected;
};

// Without a match the slots are left out of the text, so whatever the search left in them can't
// affect the comparison.
std::string describe_slots(std::optional<PatternID> pid, std::span<const Slot> slots) {
  if (!pid) return "none";
  return "p" + std::to_string(pid->as_usize()) + " " + testing::describe_slots(slots);
}

// Each stage that can fail returns a text of its own: `NFA failed`, `build: ` or `error: `. A row
// that expects a search error therefore can't be satisfied by a failed build.
std::string run(const SearchCase& c) {
  std::optional<thompson::NFA> nfa = testing::nfa_of_patterns(c.patterns);
  if (!nfa) return "NFA failed";
  onepass::Config config;
  config.set_match_kind(c.kind).set_starts_for_each_pattern(c.per_pattern);
  auto built = onepass::Builder::build(config, *nfa);
  if (!built.ok()) return "build: " + built.error().debug();
  // Refers into `built`, which has to stay alive for as long as `dfa` is used.
  const onepass::DFA& dfa = built.value();
  onepass::Cache cache = dfa.create_cache();
  SearchInput input(c.haystack);
  // A start past the end is passed on unchanged; the finished-span row relies on this with start 2
  // and end 1.
  input.set_span({c.start, c.end.value_or(c.haystack.size())});
  input.set_anchored(c.anchored);
  input.set_earliest(c.earliest);
  // Zero is the absent slot, since a recorded offset is stored plus one. That keeps a group
  // starting at offset 0 distinct from a group that took no part.
  std::vector<Slot> slots(c.slot_len.value_or(nfa->group_info().slot_len()), 0);
  auto found = dfa.find_slots(cache, input, slots);
  if (!found.ok()) return "error: " + found.error().display();
  return describe_slots(found.value(), slots);
}

// The pairs list the whole-match pair of each pattern first and the explicit groups after them.
// For `(a)` and `b` that is pattern 0, pattern 1, then the group, so a match of `b` reads `p1 [-,
// 0..1, -]`.
TEST(OnePassSearch, Table) {
  const AnchoredMode no = AnchoredMode::no();
  // Asking for one pattern is an error unless the DFA was built with per-pattern starts.
  const AnchoredMode p0 = AnchoredMode::pattern(PatternID::must(0));
  const AnchoredMode p1 = AnchoredMode::pattern(PatternID::must(1));
  // One past the last ID of the two-pattern rows. With per-pattern starts built, an unknown
  // pattern is simply no match rather than an error.
  const AnchoredMode p2 = AnchoredMode::pattern(PatternID::must(2));
  const std::vector<SearchCase> cases = {
      {.name = "groups", .patterns = {"(a)(b+)"}, .haystack = "abbc", .expected = "p0 [0..3, 0..1, 1..3]"},
      {.name = "group not taken",
       .patterns = {"a(b)?c"},
       .haystack = "ac",
       .expected = "p0 [0..2, -]"},
      {.name = "repeated group keeps its last pass",
       .patterns = {"(?:(a)|b)*c"},
       .haystack = "abc",
       .expected = "p0 [0..3, 0..1]"},
      {.name = "anchored at a later start", .patterns = {"(b)"}, .haystack = "ab", .start = 1, .expected = "p0 [1..2, 1..2]"},
      {.name = "no match at the start", .patterns = {"(b)"}, .haystack = "ab", .expected = "none"},
      {.name = "span end cuts the match", .patterns = {"(ab)"}, .haystack = "ab", .end = 1, .expected = "none"},
      {.name = "finished span", .patterns = {"()"}, .haystack = "ab", .start = 2, .end = 1, .expected = "none"},
      {.name = "unanchored on an unanchored NFA",
       .patterns = {"(a)"},
       .haystack = "a",
       .anchored = no,
       .expected = "error: unanchored searches are not supported or enabled"},
      {.name = "unanchored on an anchored NFA runs anchored",
       .patterns = {"^(a)"},
       .haystack = "ab",
       .anchored = no,
       .expected = "p0 [0..1, 0..1]"},
      {.name = "pattern start without per-pattern starts",
       .patterns = {"(a)", "(b)"},
       .haystack = "b",
       .anchored = p1,
       .expected = "error: anchored searches for a specific pattern (1) are not supported or enabled"},
      {.name = "pattern start",
       .patterns = {"(a)", "b"},
       .haystack = "b",
       .anchored = p1,
       .per_pattern = true,
       .expected = "p1 [-, 0..1, -]"},
      {.name = "pattern start misses the other pattern",
       .patterns = {"(a)", "b"},
       .haystack = "a",
       .anchored = p1,
       .per_pattern = true,
       .expected = "none"},
      {.name = "pattern start of pattern 0",
       .patterns = {"(a)", "b"},
       .haystack = "a",
       .anchored = p0,
       .per_pattern = true,
       .expected = "p0 [0..1, -, 0..1]"},
      {.name = "pattern beyond the count",
       .patterns = {"(a)", "b"},
       .haystack = "a",
       .anchored = p2,
       .per_pattern = true,
       .expected = "none"},
      {.name = "all patterns from one start",
       .patterns = {"(a)", "b"},
       .haystack = "b",
       .expected = "p1 [-, 0..1, -]"},
      {.name = "match wins under leftmost-first",
       .patterns = {"(a)b??"},
       .haystack = "ab",
       .expected = "p0 [0..1, 0..1]"},
      {.name = "match kind all goes on past the match",
       .patterns = {"(a)b??"},
       .haystack = "ab",
       .kind = MatchKind::All,
       .expected = "p0 [0..2, 0..1]"},
      {.name = "greedy goes on", .patterns = {"(a)b?"}, .haystack = "ab", .expected = "p0 [0..2, 0..1]"},
      {.name = "last successful attempt after a dead end",
       .patterns = {"(a+)(?:bc)?"},
       .haystack = "aabd",
       .expected = "p0 [0..2, 0..2]"},
      {.name = "earliest stops at the first match",
       .patterns = {"(a+)"},
       .haystack = "aaa",
       .earliest = true,
       .expected = "p0 [0..1, 0..1]"},
      {.name = "without earliest the longest", .patterns = {"(a+)"}, .haystack = "aaa", .expected = "p0 [0..3, 0..3]"},
      {.name = "empty match inside a character",
       .patterns = {"(a*)"},
       .haystack = "\xC3\xA9",
       .start = 1,
       .expected = "none"},
      {.name = "match ending inside a character, as the other engines drop it",
       .patterns = {"(a)?"},
       .haystack = "a\x80",
       .expected = "none"},
      {.name = "empty match at a character start",
       .patterns = {"(a*)"},
       .haystack = "\xC3\xA9",
       .expected = "p0 [0..0, 0..0]"},
      {.name = "empty match at the end of a character",
       .patterns = {"(a*)"},
       .haystack = "\xC3\xA9",
       .start = 2,
       .expected = "p0 [2..2, 2..2]"},
      {.name = "unicode word boundary holds",
       .patterns = {"\\b(x)"},
       .haystack = " x",
       .start = 1,
       .expected = "p0 [1..2, 1..2]"},
      {.name = "unicode word boundary fails after a letter",
       .patterns = {"\\b(x)"},
       .haystack = "\xC3\xA9x",
       .start = 2,
       .expected = "none"},
      {.name = "end assertion in the match state",
       .patterns = {"(a)$"},
       .haystack = "ab",
       .expected = "none"},
      {.name = "end assertion holds", .patterns = {"(a)$"}, .haystack = "a", .expected = "p0 [0..1, 0..1]"},
      {.name = "assertion and slot before a byte",
       .patterns = {"a(?m:^)(b)"},
       .haystack = "a\nb",
       .expected = "none"},
      {.name = "line start holds", .patterns = {"a\\n(?m:^)(b)"}, .haystack = "a\nb", .expected = "p0 [0..3, 2..3]"},
      {.name = "fewer slots than groups",
       .patterns = {"(a)(b)"},
       .haystack = "ab",
       .slot_len = 3,
       .expected = "p0 [0..2, 0..?]"},
      {.name = "no slots at all", .patterns = {"(a)(b)"}, .haystack = "ab", .slot_len = 0, .expected = "p0 []"},
  };
  for (const SearchCase& c : cases) EXPECT_EQ(run(c), c.expected) << c.name;
}

TEST(OnePassSearch, CacheIsReusedAcrossSearches) {
  std::optional<thompson::NFA> nfa = testing::nfa_of_patterns({"(a)?(b)?c"});
  ASSERT_TRUE(nfa);
  auto built = onepass::Builder::build(onepass::Config(), *nfa);
  ASSERT_TRUE(built.ok());
  const onepass::DFA& dfa = built.value();
  onepass::Cache cache = dfa.create_cache();
  // Three pairs: the whole match and the two groups.
  std::vector<Slot> slots(6, 0);
  SearchInput first("abc");
  // Needed because the pattern has no anchor of its own, and an unanchored search would return an
  // error instead of a match.
  first.set_anchored(AnchoredMode::yes());
  ASSERT_TRUE(dfa.find_slots(cache, first, slots).value());
  EXPECT_EQ(describe_slots(PatternID::must(0), slots), "p0 [0..3, 0..1, 1..2]");
  // Groups set by the first search must not leak into the second.
  SearchInput second("c");
  second.set_anchored(AnchoredMode::yes());
  // The slots still hold 0..1 and 1..2 from the first search. The second must write absent values
  // over them, so leftovers in the caller's slots show up here as well as leftovers in the cache.
  ASSERT_TRUE(dfa.find_slots(cache, second, slots).value());
  EXPECT_EQ(describe_slots(PatternID::must(0), slots), "p0 [0..1, -, -]");
}

// Returns a build error without a prefix, so a refused pattern shows its reason in the failed
// comparison.
std::string dump(const std::vector<std::string>& patterns, bool per_pattern) {
  std::optional<thompson::NFA> nfa = testing::nfa_of_patterns(patterns);
  if (!nfa) return "NFA failed";
  onepass::Config config;
  config.set_starts_for_each_pattern(per_pattern);
  auto built = onepass::Builder::build(config, *nfa);
  return built.ok() ? built.value().debug() : built.error().debug();
}

// The size limit is an option inside an option: `None` means it was not set, `Some(None)` that it
// was set to no limit. The two must print differently.
TEST(OnePassDebug, ConfigShowsEachOptionSetOrNot) {
  struct Case {
    const char* name;
    onepass::Config config;
    const char* want;
  };
  const Case cases[] = {
      {"unset", onepass::Config(),
       "Config { match_kind: None, starts_for_each_pattern: None, byte_classes: None, size_limit: None }"},
      {"every option set", onepass::Config()
                               .set_match_kind(MatchKind::All)
                               .set_starts_for_each_pattern(true)
                               .set_byte_classes(false)
                               .set_size_limit(100),
       "Config { match_kind: Some(All), starts_for_each_pattern: Some(true), byte_classes: Some(false), "
       "size_limit: Some(Some(100)) }"},
      {"no size limit", onepass::Config().set_size_limit(std::nullopt),
       "Config { match_kind: None, starts_for_each_pattern: None, byte_classes: None, size_limit: Some(None) }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.config.debug(), c.want) << c.name;
}

// State 0 is the dead state, marked D, and the star marks a match state with its pattern in
// parentheses. S lists the slots written by a transition, counted from the first explicit group,
// so S-0 opens group 1 and S-1 closes it. The closing slot sits on the transition for b because
// the end of the group is crossed after a is read and before b is.
TEST(OnePassDebug, GroupsAndMatchState) {
  EXPECT_EQ(dump({"(a)b"}, false),
            "onepass::DFA(\n"
            "D 000000: \n"
            "  000001: \\x01 => 2 (S-0)\n"
            "  000002: \\x02 => 3 (S-1)\n"
            "* 000003 (0): \n"
            "\n"
            "START(ALL): 1\n"
            "state length: 4\n"
            "pattern length: 1\n"
            ")\n");
}

// Letters in parentheses are conditions and effects: A for the text start, z for the text end, MW
// for match wins. State 2 loops to itself, so one row serves for any number of further letters.
TEST(OnePassDebug, AssertionsMatchWinsAndGroupedClasses) {
  // Classes: 0 [\x00-`], 1 [a-b], 2 [c-\xFF]. State 2 matches after "a" or
  // "b" when the end holds (the lazy loop prefers the match: MW), state 1
  // needs the text start before its byte.
  EXPECT_EQ(dump({"^(?:[ab](?:[ab])*?)$"}, false),
            "onepass::DFA(\n"
            "D 000000: \n"
            "  000001: \\x01 => 2 (A)\n"
            "* 000002 (0/z): \\x01 => 2 (MW)\n"
            "\n"
            "START(ALL): 1\n"
            "state length: 3\n"
            "pattern length: 1\n"
            ")\n");
}

// The start for all patterns has a transition for each first byte, while the start of a single
// pattern keeps only its own. That is what confines a pattern-anchored search to that pattern; the
// match states are shared.
TEST(OnePassDebug, SeveralPatternsWithTheirStarts) {
  // The ASCII word boundary splits the letters into classes of their own
  // (7 for "a", 8 for "b"); the two match states move to the top IDs.
  EXPECT_EQ(dump({"(a)", "b(?-u:\\b)"}, true),
            "onepass::DFA(\n"
            "D 000000: \n"
            "  000001: \\x07 => 5 (S-0), \\x08 => 4\n"
            "  000002: \\x07 => 5 (S-0)\n"
            "  000003: \\x08 => 4\n"
            "* 000004 (1/b): \n"
            "* 000005 (0/S-1): \n"
            "\n"
            "START(ALL): 1\n"
            "START(pattern: 0): 2\n"
            "START(pattern: 1): 3\n"
            "state length: 6\n"
            "pattern length: 2\n"
            ")\n");
}

}  // namespace
}  // namespace zk::regex::nfa
