// The prefilter-only strategy over each of its seven kinds: names, anchored
// and unanchored searches, the pattern-anchored rule, slot writing and
// overlapping sets.
#include "regex/meta/strategy/pre.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "literal/prefilter/prefilter.h"

namespace zk::regex::meta::strategy {
namespace {

using util::AnchoredMode;
using util::PatternID;
using util::SearchInput;
using util::SearchSpan;
using util::Slot;

// Runs prefilter-only strategies through the `Strategy` interface and checks that the operations
// agree on one input: the same hit or miss, with slots and pattern sets changed only on a hit.
// Strategies come from a needle list, where the prefilter choice picks the kind, or from a kind
// built by hand when a case must fix it. Each search test first takes a cache from its strategy
// and then passes that cache to every call. Slot lists start with filler values, so a write on a
// miss would show.
StrategyHandle pre_of(std::vector<std::string_view> needles) {
  std::optional<prefilter::PrefilterChoice> choice =
      prefilter::PrefilterChoice::new_from_byte_strings(util::MatchKind::LeftmostFirst, needles);
  EXPECT_TRUE(choice);
  return new_pre_from_choice(*choice);
}

StrategyHandle memmem_foo() { return pre_of({"foo"}); }

// Gives a match as pattern, colon and span, so a hit of pattern 0 on bytes 1 to 4 reads "0:1..4"
// and a miss reads "none".
std::string describe(const std::optional<util::PatternMatch>& m) {
  if (!m) return "none";
  return std::to_string(m->pattern().as_usize()) + ":" + m->span().debug();
}

// The needle lists of one, two and three single bytes and of one longer string also pin which kind
// the choice makes of them.
TEST(PreStrategy, NamesAccelerationAndMemory) {
  struct Case {
    StrategyHandle strategy;
    std::string name;
    bool accelerated;
  };
  std::optional<literal::prefilter::AhoCorasick> ac =
      literal::prefilter::build_ac_for_meta_literals(literal::aho_corasick::MatchKind::LeftmostFirst,
                                                     std::vector<std::string_view>{"ab", "cd"});
  ASSERT_TRUE(ac);
  prefilter::ByteSet byteset;
  byteset.flags['x'] = true;
  std::vector<Case> cases = {
      {pre_of({"a"}), "prefilter memchr", true},
      {pre_of({"a", "b"}), "prefilter memchr2", true},
      {pre_of({"a", "b", "c"}), "prefilter memchr3", true},
      {memmem_foo(), "prefilter memmem", true},
      {Pre<prefilter::ByteSet>::new_(byteset), "prefilter byteset", false},
      {Pre<prefilter::AhoCorasick>::new_(prefilter::AhoCorasick{*ac}), "prefilter aho-corasick", false},
  };
  // Teddy construction returns an optional, so its rows join the table only when a searcher could
  // be built. The rows differ in acceleration: the shortest needle has three bytes in the first
  // and two in the second, which counts as not fast.
  if (std::optional<literal::prefilter::Teddy> teddy = literal::prefilter::Teddy::new_from_byte_strings(
          std::vector<std::string_view>{"foo", "bar", "quux"})) {
    cases.push_back({Pre<prefilter::Teddy>::new_(prefilter::Teddy{*teddy}), "prefilter teddy", true});
    cases.push_back({Pre<prefilter::Teddy>::new_(prefilter::Teddy{*literal::prefilter::Teddy::new_from_byte_strings(
                         std::vector<std::string_view>{"fo", "bar"})}),
                     "prefilter teddy", false});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(c.strategy->name(), c.name);
    EXPECT_EQ(c.strategy->is_accelerated(), c.accelerated) << c.name;
    // One pattern with only its whole-match group needs two slots, a start and an end.
    EXPECT_EQ(c.strategy->group_info().slot_len(), 2u) << c.name;
    const Cache cache = c.strategy->create_cache();
    EXPECT_EQ(cache.captures.slots().size(), 2u) << c.name;
    EXPECT_FALSE(cache.pikevm || cache.backtrack || cache.onepass || cache.hybrid || cache.revhybrid) << c.name;
    // `rfind` with position 0 can match only at the front, so this is a prefix test.
    EXPECT_EQ(c.strategy->debug().rfind("Pre { pre: ", 0), 0u) << c.strategy->debug();
  }
  // The expected account equals the three bytes of the needle "foo"; the single-byte kind is
  // expected to own no heap memory.
  EXPECT_EQ(memmem_foo()->memory_usage(), 3u);
  EXPECT_EQ(pre_of({"a"})->memory_usage(), 0u);
}

// In "xfoo" the needle lies at 1..4. An anchored search from 0 meets 'x' and must fail, one from 1
// succeeds, and an unanchored one from 0 skips ahead to the same match.
TEST(PreStrategy, AnchoredAndUnanchoredSearches) {
  const StrategyHandle foo = memmem_foo();
  Cache cache = foo->create_cache();
  struct Case {
    std::size_t start;
    AnchoredMode mode;
    std::string want;
  };
  const Case cases[] = {
      {0, AnchoredMode::yes(), "none"},
      {1, AnchoredMode::yes(), "0:1..4"},
      {0, AnchoredMode::no(), "0:1..4"},
      // Anchored to any pattern is anchored, and the match is pattern 0's.
      {1, AnchoredMode::pattern(PatternID::zero()), "0:1..4"},
      {1, AnchoredMode::pattern(PatternID::must(5)), "0:1..4"},
      {0, AnchoredMode::pattern(PatternID::must(1)), "none"},
      {1, AnchoredMode::pattern(PatternID::must(1)), "0:1..4"},
  };
  for (const Case& c : cases) {
    SearchInput input("xfoo");
    input.set_start(c.start);
    input.set_anchored(c.mode);
    const std::string where = input.debug();
    EXPECT_EQ(describe(foo->search(cache, input)), c.want) << where;
    EXPECT_EQ(foo->is_match(cache, input), c.want != "none") << where;
    const std::optional<util::MatchEnd> half = foo->search_half(cache, input);
    // A half match carries the end of the match, which is 4 in every case that hits.
    EXPECT_EQ(half ? std::to_string(half->offset) : "none", c.want == "none" ? "none" : "4") << where;
    // The filler 99 differs from both expected slot values, so untouched slots can be told from
    // written ones.
    std::vector<Slot> slots(2, 99);
    const std::optional<PatternID> pid = foo->search_slots(cache, input, slots);
    if (c.want == "none") {
      EXPECT_FALSE(pid) << where;
      EXPECT_EQ(slots, (std::vector<Slot>{99, 99})) << where;
    } else {
      EXPECT_EQ(pid, PatternID::zero()) << where;
      // A slot holds its offset plus one: the span 1..4 is stored as 2 and 5.
      EXPECT_EQ(slots, (std::vector<Slot>{2, 5})) << where;
    }
    util::PatternSet set(1);
    foo->which_overlapping_matches(cache, input, set);
    EXPECT_EQ(set.len(), c.want == "none" ? 0u : 1u) << where;
  }
}

TEST(PreStrategy, ExhaustedSpanFindsNothingAndWritesNothing) {
  for (const StrategyHandle& s : {memmem_foo(), pre_of({"f"})}) {
    Cache cache = s->create_cache();
    SearchInput input("foofoo");
    // The start lies one past the end, so the span is exhausted and the strategy returns before it
    // calls its kind. The haystack itself holds both needles, so the misses come from the span
    // alone.
    input.set_span(SearchSpan{4, 3});
    EXPECT_FALSE(s->search(cache, input)) << s->name();
    EXPECT_FALSE(s->search_half(cache, input)) << s->name();
    EXPECT_FALSE(s->is_match(cache, input)) << s->name();
    std::vector<Slot> slots(2, 7);
    EXPECT_FALSE(s->search_slots(cache, input, slots)) << s->name();
    EXPECT_EQ(slots, (std::vector<Slot>{7, 7})) << s->name();
    util::PatternSet set(1);
    s->which_overlapping_matches(cache, input, set);
    EXPECT_TRUE(set.is_empty()) << s->name();
  }
}

// The slot list may be shorter than a match needs. An empty list still yields the pattern; a list
// of one receives the start, 1 stored as 2, and the end is dropped.
TEST(PreStrategy, ShortSlotListsAndRepeatedOverlappingSearches) {
  const StrategyHandle foo = memmem_foo();
  Cache cache = foo->create_cache();
  const SearchInput input("xfoo");
  EXPECT_EQ(foo->search_slots(cache, input, {}), PatternID::zero());
  std::vector<Slot> one(1, 0);
  EXPECT_EQ(foo->search_slots(cache, input, one), PatternID::zero());
  EXPECT_EQ(one, std::vector<Slot>{2});
  util::PatternSet set(1);
  foo->which_overlapping_matches(cache, input, set);
  // The second search inserts pattern 0 again, and the set must still count it once.
  foo->which_overlapping_matches(cache, input, set);
  EXPECT_EQ(set.len(), 1u);
  EXPECT_TRUE(set.is_full());
}

// The haystack has to match, because pattern 0 is inserted only after a hit; a set of capacity 0
// then has no room for it and the program stops with this message.
TEST(PreStrategyDeathTest, OverlappingSearchNeedsRoomForPatternZero) {
  const StrategyHandle foo = memmem_foo();
  Cache cache = foo->create_cache();
  util::PatternSet none(0);
  EXPECT_DEATH(foo->which_overlapping_matches(cache, SearchInput("foo"), none),
               "PatternSet should have sufficient capacity");
}

}  // namespace
}  // namespace zk::regex::meta::strategy
