// The bounded backtracker's edge cases as tables: leftmost-first priority,
// anchoring, the exhausted input, the UTF-8 split retry, capture slots
// cleared before every search, and the fit test with its exact numbers (a
// 1,000-state NFA under the default budget, a 4-state NFA under a 1-byte
// budget), which runs first on every search.
#include "regex/nfa/backtrack.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "regex/nfa/builder.h"
#include "regex/nfa/testing/engines.h"

namespace zk::regex::nfa {
namespace {

using testing::describe;
using testing::hex;
using util::AnchoredMode;
using util::PatternID;
using util::SearchInput;
using util::SearchSpan;
using util::Slot;

// Patterns that do not compile are reported as a test failure, yet the caller still gets a usable
// backtracker, so the rest of the table runs.
BoundedBacktracker make(const std::vector<std::string>& patterns, backtrack::Config config = {}) {
  std::optional<thompson::NFA> nfa = testing::nfa_of_patterns(patterns);
  if (!nfa) {
    ADD_FAILURE() << "patterns do not compile: " << patterns.front();
    // The negated class leaves out every code point, so this stand-by pattern compiles but matches
    // nothing.
    nfa = testing::nfa_of_patterns({"[^\\x00-\\x{10FFFF}]"});
  }
  return BoundedBacktracker(std::move(config), *nfa);
}

// Folds the three outcomes into one string: the error's text, "none", or the match with its slots.
// The list is sized for the groups of all patterns, which is why a match of the second pattern
// also shows the first one's group as absent.
std::string run(const BoundedBacktracker& bt, backtrack::Cache& cache, const SearchInput& input) {
  std::vector<Slot> slots(bt.nfa().group_info().slot_len(), 0);
  auto result = bt.find_slots(cache, input, slots);
  if (!result.ok()) return result.error().display();
  if (!result.value()) return "none";
  return describe(result.value()->pattern.as_usize(), result.value()->offset, slots);
}

struct Row {
  const char* name;
  std::vector<std::string> patterns;
  std::string haystack;
  SearchSpan span;
  AnchoredMode anchored;
  const char* expected;
};

TEST(BoundedBacktracker, FindTable) {
  const AnchoredMode no = AnchoredMode::no();
  const AnchoredMode yes = AnchoredMode::yes();
  // In the nested groups row, group 1 is overwritten by the second round and ends as 1..2, while
  // group 2 took part only in the first round and keeps 0..1, because a new round does not clear
  // slots. In the pattern order row, only the second pattern matches at 0, and an earlier start
  // wins over an earlier pattern.
  const std::vector<Row> rows = {
      {"first alternative wins", {"a|ab"}, "ab", {0, 2}, no, "p0 end 1 slots [0..1]"},
      {"first alternative wins when longer", {"ab|a"}, "ab", {0, 2}, no, "p0 end 2 slots [0..2]"},
      {"greedy repetition", {"a+"}, "aaa", {0, 3}, no, "p0 end 3 slots [0..3]"},
      {"lazy repetition", {"a+?"}, "aaa", {0, 3}, no, "p0 end 1 slots [0..1]"},
      {"leftmost start beats pattern order", {"b", "a"}, "ab", {0, 2}, no, "p1 end 1 slots [-, 0..1]"},
      {"group of the other alternative absent", {"(a)|(b)"}, "b", {0, 1}, no, "p0 end 1 slots [0..1, -, 0..1]"},
      {"nested groups", {"((a)|b)+"}, "ab", {0, 2}, no, "p0 end 2 slots [0..2, 1..2, 0..1]"},
      {"empty group", {"a()b"}, "ab", {0, 2}, no, "p0 end 2 slots [0..2, 1..1]"},
      {"exhausted input", {"a"}, "a", {2, 1}, no, "none"},
      {"anchored start only", {"b"}, "ab", {0, 2}, yes, "none"},
      {"anchored to a pattern", {"a", "ab"}, "ab", {0, 2}, AnchoredMode::pattern(PatternID::must(1)),
       "p1 end 2 slots [-, 0..2]"},
      {"pattern equal to the count", {"a"}, "a", {0, 1}, AnchoredMode::pattern(PatternID::must(1)), "none"},
      {"a match never passes the span end", {"ab"}, "ab", {0, 1}, no, "none"},
      {"a never-matching pattern over the whole span", {"a[^\\x00-\\x{10FFFF}]"}, std::string(200, 'a'), {0, 200},
       no, "none"},
      {"UTF-8 retry from inside a code point", {""}, "\xE2\x82\xAC", {1, 3}, no, "p0 end 3 slots [3..3]"},
      {"UTF-8 retry anchored gives none", {""}, "\xE2\x82\xAC", {1, 3}, yes, "none"},
  };
  for (const Row& row : rows) {
    const BoundedBacktracker bt = make(row.patterns);
    // A new cache for each row keeps the rows independent; reuse of one cache has its own tests
    // below.
    backtrack::Cache cache = bt.create_cache();
    SearchInput input(row.haystack);
    // The span is set apart from the haystack, so a row can start inside a code point or, with {2,
    // 1}, past its own end.
    input.set_span(row.span);
    input.set_anchored(row.anchored);
    EXPECT_EQ(run(bt, cache, input), row.expected) << row.name << ": haystack " << hex(row.haystack) << " span "
                                                   << row.span.debug();
  }
}

// Slots are cleared first: nothing of an earlier search survives, not even
// when the later one finds nothing.
TEST(BoundedBacktracker, SlotsClearedBeforeEverySearch) {
  const BoundedBacktracker bt = make({"(a)|(b)"});
  backtrack::Cache cache = bt.create_cache();
  // Three groups of two slots each: the whole match, `(a)` and `(b)`.
  std::vector<Slot> slots(6, 0);
  ASSERT_TRUE(bt.find_slots(cache, SearchInput("a"), slots).value());
  EXPECT_EQ(describe(0, 1, slots), "p0 end 1 slots [0..1, 0..1, -]");
  ASSERT_TRUE(bt.find_slots(cache, SearchInput("b"), slots).value());
  // Matching "b" never writes the slots of `(a)`, so without the clearing they would still read
  // 0..1 from the search before.
  EXPECT_EQ(describe(0, 1, slots), "p0 end 1 slots [0..1, -, 0..1]");
  // A search without a match must leave zeros too, not the captures of "b".
  ASSERT_FALSE(bt.find_slots(cache, SearchInput("c"), slots).value());
  EXPECT_EQ(slots, std::vector<Slot>(6, 0));
}

// An NFA of exactly `states` states (at least 3): the capture states of
// group 0 around a chain of byte states, then a match, without an
// unanchored prefix.
thompson::NFA chain_nfa(std::size_t states) {
  // The states are added from the match backwards, because a byte state takes the ID of its
  // successor when it is added. The capture states get theirs by a patch afterwards.
  thompson::Builder builder;
  EXPECT_TRUE(builder.start_pattern().ok());
  auto match = builder.add_match();
  auto end = builder.add_capture_end(0);
  EXPECT_TRUE(match.ok() && end.ok());
  EXPECT_TRUE(builder.patch(end.value(), match.value()).ok());
  util::StateID next = end.value();
  // Counting starts at 3 for the match and the two capture states: `chain_nfa(4)` adds one byte
  // state, `chain_nfa(1000)` adds 997.
  for (std::size_t i = 3; i < states; ++i) {
    auto id = builder.add_range(thompson::Transition{'a', 'a', next});
    EXPECT_TRUE(id.ok());
    next = id.value();
  }
  auto start = builder.add_capture_start(0, nullptr);
  EXPECT_TRUE(start.ok());
  EXPECT_TRUE(builder.patch(start.value(), next).ok());
  builder.finish_pattern(start.value());
  // The same state serves as the anchored and the unanchored start, so no prefix states add to the
  // count.
  auto nfa = builder.build(start.value(), start.value());
  EXPECT_TRUE(nfa.ok());
  // The fit tests work with exact bit counts, so one state more or less would move their limits.
  EXPECT_EQ(nfa.value().states_len(), states);
  return nfa.value();
}

std::string fit(const BoundedBacktracker& bt, std::size_t span_len) {
  backtrack::Cache cache = bt.create_cache();
  // The chains tested here need at least one 'a', so a haystack of 'b' finds no match and "fits"
  // stands for a search that ran and found nothing.
  const std::string haystack(span_len, 'b');
  auto result = bt.find_slots(cache, SearchInput(haystack), {});
  if (!result.ok()) return result.error().display();
  return result.value() ? "match" : "fits";
}

TEST(BoundedBacktracker, FitTest) {
  const BoundedBacktracker thousand(backtrack::Config(), chain_nfa(1000));
  // 1,000 × 2,097 = 2,097,000 bits of 2,097,152.
  EXPECT_EQ(fit(thousand, 2096), "fits");
  // 1,000 × 2,098 = 2,098,000 bits.
  EXPECT_EQ(fit(thousand, 2097), "haystack of length 2097 is too long");

  backtrack::Config one_byte;
  // One byte gives 8 bits. Four states need 4 bits for length 0, exactly 8 for length 1, and 12
  // for length 2, which is refused.
  one_byte.set_visited_capacity(1);
  const BoundedBacktracker four(one_byte, chain_nfa(4));
  EXPECT_EQ(fit(four, 0), "fits");
  EXPECT_EQ(fit(four, 1), "fits");
  EXPECT_EQ(fit(four, 2), "haystack of length 2 is too long");
}

// The fit test runs first, even for an exhausted input, and counts the span,
// not the haystack.
TEST(BoundedBacktracker, FitTestCountsTheSpan) {
  backtrack::Config one_byte;
  one_byte.set_visited_capacity(1);
  const BoundedBacktracker four(one_byte, chain_nfa(4));
  backtrack::Cache cache = four.create_cache();
  const std::string haystack(100, 'a');
  SearchInput input(haystack);
  // A span of one byte needs 4 × 2 = 8 bits and just fits; counting the 100-byte haystack would
  // need 4 × 101 = 404 and fail.
  input.set_span({50, 51});
  EXPECT_TRUE(four.find_slots(cache, input, {}).ok());
  // The start lies past the end, so the length counts as 0 and 4 bits are enough.
  input.set_span({101, 100});
  EXPECT_TRUE(four.find_slots(cache, input, {}).ok());

  backtrack::Config none;
  none.set_visited_capacity(0);
  const BoundedBacktracker nothing(none, chain_nfa(4));
  backtrack::Cache cache2 = nothing.create_cache();
  // `input` still holds the exhausted span. Its 4 bits exceed a budget of 0, so the search fails
  // instead of reporting no match, which shows that the fit test comes before the exhaustion
  // check.
  auto result = nothing.find_slots(cache2, input, {});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "haystack of length 0 is too long");
}

// The visited set is sized to the span exactly and zeroed with one fill,
// whatever an earlier search left in it.
TEST(BoundedBacktracker, VisitedSetSizedToTheSpan) {
  const BoundedBacktracker bt = make({"a+b"});
  backtrack::Cache cache = bt.create_cache();
  const std::size_t states = bt.nfa().states_len();
  const std::string long_haystack(300, 'a');
  // A haystack without a 'b' makes the search try every start and leaves many visited bits set for
  // the next one.
  ASSERT_FALSE(bt.find_slots(cache, SearchInput(long_haystack), {}).value());
  EXPECT_EQ(cache.visited.stride(), 301u);
  // Adding 63 rounds the bits up to whole words, so the set must be no larger than the span needs.
  EXPECT_EQ(cache.visited.blocks().size(), (states * 301 + 63) / 64);
  // The same cache now serves a much shorter span. Bits surviving from the long search would mark
  // pairs as explored and could hide this match.
  auto m = bt.find_slots(cache, SearchInput("aab"), {});
  ASSERT_TRUE(m.value());
  EXPECT_EQ(m.value()->offset, 3u);
  EXPECT_EQ(cache.visited.stride(), 4u);
  EXPECT_EQ(cache.visited.blocks().size(), (states * 4 + 63) / 64);
}

TEST(BoundedBacktracker, ConfigOverwriteAndDebug) {
  backtrack::Config base;
  EXPECT_EQ(base.get_visited_capacity(), 262144u);
  EXPECT_EQ(base.debug(), "Config { pre: None, visited_capacity: None }");
  backtrack::Config other;
  other.set_visited_capacity(10);
  EXPECT_EQ(base.overwrite(other).get_visited_capacity(), 10u);
  EXPECT_EQ(base.overwrite(other).debug(), "Config { pre: None, visited_capacity: Some(10) }");
  // An empty configuration laid on top must not bring the default back.
  EXPECT_EQ(base.overwrite(other).overwrite(backtrack::Config()).get_visited_capacity(), 10u);
}

}  // namespace
}  // namespace zk::regex::nfa
