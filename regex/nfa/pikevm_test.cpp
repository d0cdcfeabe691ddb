// The PikeVM's edge cases as tables: leftmost-first priority, `earliest`
// (also where its end is not the leftmost match's), the `All` kind,
// which-patterns-match with its stop rules and its UTF-8 guard, anchoring
// (a pattern beyond the count, searches that stop early), the exhausted
// input, the UTF-8 split retry, capture slots, and the slot table: rows only
// as wide as the slots a search records, grown and never shrunk.
#include "regex/nfa/pikevm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "regex/nfa/testing/engines.h"

namespace zk::regex::nfa {
namespace {

using testing::describe;
using testing::hex;
using util::AnchoredMode;
using util::MatchKind;
using util::PatternID;
using util::SearchInput;
using util::SearchSpan;
using util::Slot;

// Runs small pattern sets through the PikeVM and compares its answers with expected values, most
// of them as text. `make` compiles the patterns into an NFA and pairs it with a VM built from that
// same NFA, so the tests can read slot and state counts from `nfa` while they search with `vm`.
// The table tests take a new cache for each row, which keeps the rows independent. The later tests
// reuse one cache on purpose, so the order of their searches is part of what they check. A slot
// holds an offset plus one, and 0 means absent.
struct Vm {
  thompson::NFA nfa;
  PikeVM vm;
};

// A pattern that does not compile is reported with `ADD_FAILURE`, since gtest's fatal assertions
// cannot be used in a function that returns a value. The caller still gets a working VM, so its
// test runs on to the end. `patterns` must not be empty, because the failure message reads its
// first element.
Vm make(const std::vector<std::string>& patterns, MatchKind kind = MatchKind::LeftmostFirst, bool utf8 = true) {
  std::optional<thompson::NFA> nfa = testing::nfa_of_patterns(patterns, utf8);
  if (!nfa) {
    ADD_FAILURE() << "patterns do not compile: " << patterns.front();
    nfa = testing::nfa_of_patterns({"[^\\x00-\\x{10FFFF}]"});
  }
  pikevm::Config config;
  config.set_match_kind(kind);
  // The VM and the `nfa` member come from one NFA; slot buffers sized from `nfa` would not fit the
  // search if the two differed.
  return Vm{*nfa, PikeVM(config, *nfa)};
}

// The result of a slot search with every slot, as text.
std::string run(const Vm& v, const SearchInput& input) {
  // A new cache for each call keeps threads and slots of one row out of the next.
  pikevm::Cache cache = v.vm.create_cache();
  // With `slot_len()` slots every group of every pattern is recorded. For "(a)|(b)" that is three
  // groups and six slots, and on "b" they end as 1, 2, 0, 0, 1, 2, shown as [0..1, -, 0..1].
  std::vector<Slot> slots(v.nfa.group_info().slot_len(), 0);
  std::optional<util::MatchEnd> m = v.vm.find_slots(cache, input, slots);
  if (!m) return "none";
  return describe(m->pattern.as_usize(), m->offset, slots);
}

// `kind` goes into the VM's configuration when it is built, while `span`, `anchored` and
// `earliest` go into the input of the single search. `expected` is the exact text `run` returns,
// with one entry per group: first group 0 of each pattern, then the explicit groups.
struct FindRow {
  const char* name;
  std::vector<std::string> patterns;
  std::string haystack;
  SearchSpan span;
  AnchoredMode anchored;
  bool earliest;
  MatchKind kind;
  const char* expected;
};

// Neighbouring rows often differ in one setting to show its effect. For "abc|b" on "abc" the
// thread started at 1 matches at 2, before the one from 0 reaches 3, so `earliest` gives [1..2]
// and the plain search [0..3]. In the UTF-8 retry rows the haystack is one code point of three
// bytes, so offsets 1 and 2 lie inside it. The unanchored search moves on to 3, but an anchored
// one may not leave its start and gives none.
TEST(PikeVM, FindTable) {
  const AnchoredMode no = AnchoredMode::no();
  const AnchoredMode yes = AnchoredMode::yes();
  const MatchKind lf = MatchKind::LeftmostFirst;
  const MatchKind all = MatchKind::All;
  const std::vector<FindRow> rows = {
      {"first alternative wins", {"a|ab"}, "ab", {0, 2}, no, false, lf, "p0 end 1 slots [0..1]"},
      {"first alternative wins when longer", {"ab|a"}, "ab", {0, 2}, no, false, lf, "p0 end 2 slots [0..2]"},
      {"greedy repetition", {"a+"}, "aaa", {0, 3}, no, false, lf, "p0 end 3 slots [0..3]"},
      {"earliest stops at the first match state", {"a+"}, "aaa", {0, 3}, no, true, lf, "p0 end 1 slots [0..1]"},
      {"earliest end of a later start", {"abc|b"}, "abc", {0, 3}, no, true, lf, "p0 end 2 slots [1..2]"},
      {"leftmost where earliest differs", {"abc|b"}, "abc", {0, 3}, no, false, lf, "p0 end 3 slots [0..3]"},
      {"lazy repetition", {"a+?"}, "aaa", {0, 3}, no, false, lf, "p0 end 1 slots [0..1]"},
      {"patterns in order at one start", {"a", "ab"}, "ab", {0, 2}, no, false, lf, "p0 end 1 slots [0..1, -]"},
      {"leftmost start beats pattern order", {"b", "a"}, "ab", {0, 2}, no, false, lf, "p1 end 1 slots [-, 0..1]"},
      {"All reports the last match", {"a", "ab"}, "ab", {0, 2}, no, false, all, "p1 end 2 slots [-, 0..2]"},
      {"All keeps starting threads", {"a"}, "aba", {0, 3}, no, false, all, "p0 end 3 slots [2..3]"},
      {"All with earliest", {"a+"}, "aaa", {0, 3}, no, true, all, "p0 end 1 slots [0..1]"},
      {"group of the other alternative absent", {"(a)|(b)"}, "b", {0, 1}, no, false, lf,
       "p0 end 1 slots [0..1, -, 0..1]"},
      {"group in a repetition keeps its last round", {"(a)+"}, "aaa", {0, 3}, no, false, lf,
       "p0 end 3 slots [0..3, 2..3]"},
      {"empty pattern", {""}, "abc", {0, 3}, no, false, lf, "p0 end 0 slots [0..0]"},
      {"empty pattern, later span", {""}, "abc", {2, 3}, no, false, lf, "p0 end 2 slots [2..2]"},
      {"exhausted input", {""}, "abc", {4, 3}, no, false, lf, "none"},
      {"anchored start only", {"b"}, "ab", {0, 2}, yes, false, lf, "none"},
      {"anchored at the span start", {"b"}, "ab", {1, 2}, yes, false, lf, "p0 end 2 slots [1..2]"},
      {"anchored threads die early", {"ab"}, "acabab", {0, 6}, yes, false, lf, "none"},
      {"anchored to a pattern", {"a", "ab"}, "ab", {0, 2}, AnchoredMode::pattern(PatternID::must(1)), false, lf,
       "p1 end 2 slots [-, 0..2]"},
      {"pattern equal to the count", {"a"}, "a", {0, 1}, AnchoredMode::pattern(PatternID::must(1)), false, lf,
       "none"},
      {"assertions see bytes outside the span", {"\\bb"}, "ab", {1, 2}, no, false, lf, "none"},
      {"a match never passes the span end", {"ab"}, "ab", {0, 1}, no, false, lf, "none"},
      {"UTF-8 retry from inside a code point", {""}, "\xE2\x82\xAC", {1, 3}, no, false, lf,
       "p0 end 3 slots [3..3]"},
      {"UTF-8 retry anchored gives none", {""}, "\xE2\x82\xAC", {1, 3}, yes, false, lf, "none"},
      {"pattern anchored at the start by itself", {"^a"}, "ba", {0, 2}, no, false, lf, "none"},
  };
  for (const FindRow& row : rows) {
    const Vm v = make(row.patterns, row.kind);
    SearchInput input(row.haystack);
    // The exhausted row passes {4, 3}, a start one past the end, which is how an input with
    // nothing left to search is written.
    input.set_span(row.span);
    input.set_anchored(row.anchored);
    input.set_earliest(row.earliest);
    // The haystack is printed as hex because some rows hold bytes that are hard to read or do not
    // form whole code points within the span.
    EXPECT_EQ(run(v, input), row.expected) << row.name << ": haystack " << hex(row.haystack) << " span "
                                           << row.span.debug();
  }
}

// Without the UTF-8 mode an empty match inside a code point stands.
TEST(PikeVM, NoRetryOutsideUtf8Mode) {
  // This uses the same haystack and span as the retry row of the table, with only the `utf8`
  // argument changed. The match therefore stays at 1 instead of moving to 3.
  const Vm v = make({""}, MatchKind::LeftmostFirst, false);
  SearchInput input("\xE2\x82\xAC");
  input.set_span({1, 3});
  EXPECT_EQ(run(v, input), "p0 end 1 slots [1..1]");
}

// `capacity` is separate from the number of patterns, so a row can offer a set too small for the
// highest pattern ID. `expected` must list the IDs in the order `set.iter()` yields them, because
// the vectors are compared element by element.
struct WhichRow {
  const char* name;
  std::vector<std::string> patterns;
  std::string haystack;
  SearchSpan span;
  AnchoredMode anchored;
  bool earliest;
  MatchKind kind;
  std::size_t capacity;
  std::vector<std::size_t> expected;
};

// Under `earliest`, patterns that match at the same offset are all recorded: "b" and "ab" both end
// at 2 in "abc", giving {0, 1}. With "a" and "bc" the search stops at 1, before "bc" can end at 3,
// giving {0}. Leftmost-first on "ab" starts no new thread once "a" has matched, so "b" at offset 1
// is not found.
TEST(PikeVM, WhichPatternsMatchTable) {
  const AnchoredMode no = AnchoredMode::no();
  const MatchKind lf = MatchKind::LeftmostFirst;
  const MatchKind all = MatchKind::All;
  const std::vector<WhichRow> rows = {
      {"both patterns", {"a", "b"}, "ab", {0, 2}, no, false, all, 2, {0, 1}},
      {"a full set stops the search", {"a", "b", "a"}, "ab", {0, 2}, no, false, all, 3, {0, 1, 2}},
      {"a pattern beyond the capacity is dropped", {"a", "b"}, "ab", {0, 2}, no, false, all, 1, {0}},
      {"leftmost-first stops after its first match", {"a", "b"}, "ab", {0, 2}, no, false, lf, 2, {0}},
      {"earliest stops at the first match", {"b", "ab"}, "abc", {0, 3}, no, true, all, 2, {0, 1}},
      {"earliest with later patterns", {"a", "bc"}, "abc", {0, 3}, no, true, all, 2, {0}},
      {"anchored", {"a", "b"}, "ab", {0, 2}, AnchoredMode::yes(), false, all, 2, {0}},
      {"anchored to a pattern", {"a", "a"}, "a", {0, 1}, AnchoredMode::pattern(PatternID::must(1)), false, all, 2,
       {1}},
      {"pattern beyond the count", {"a"}, "a", {0, 1}, AnchoredMode::pattern(PatternID::must(1)), false, all, 1, {}},
      {"exhausted input", {""}, "a", {2, 1}, no, false, all, 1, {}},
      {"empty match inside a code point passed over", {""}, "\xE2\x82\xAC", {1, 2}, no, false, all, 1, {}},
      {"empty match at the boundary after it", {""}, "\xE2\x82\xAC", {1, 3}, no, false, all, 1, {0}},
  };
  for (const WhichRow& row : rows) {
    const Vm v = make(row.patterns, row.kind);
    pikevm::Cache cache = v.vm.create_cache();
    SearchInput input(row.haystack);
    input.set_span(row.span);
    input.set_anchored(row.anchored);
    input.set_earliest(row.earliest);
    // The search adds to the set and does not clear it, so each row needs a set of its own.
    util::PatternSet set(row.capacity);
    v.vm.which_patterns_match(cache, input, set);
    std::vector<std::size_t> got;
    for (PatternID p : set.iter()) got.push_back(p.as_usize());
    EXPECT_EQ(got, row.expected) << row.name;
  }
}

// Patterns already in the set stay in it.
TEST(PikeVM, WhichPatternsMatchKeepsEarlierMembers) {
  const Vm v = make({"a", "b"}, MatchKind::All);
  pikevm::Cache cache = v.vm.create_cache();
  util::PatternSet set(2);
  // The haystack "a" can match only pattern 0, so a length of 2 proves that this member was kept.
  set.insert(PatternID::must(1));
  v.vm.which_patterns_match(cache, SearchInput("a"), set);
  EXPECT_EQ(set.len(), 2u);
}

// A search records only the slots it is given; the rest stay as they were.
TEST(PikeVM, FewerSlotsThanGroups) {
  const Vm v = make({"(a)(b)"});
  pikevm::Cache cache = v.vm.create_cache();
  // The pattern has three groups and so six slots; the buffer covers the first two groups. 77 is a
  // marker that reads as offset 76, which a search of the three-byte haystack cannot produce.
  std::vector<Slot> slots = {0, 0, 77, 77};
  // Only group 0's pair is handed over. The match 1..3 is stored as 2 and 4, and both markers must
  // come through unchanged.
  std::optional<util::MatchEnd> m = v.vm.find_slots(cache, SearchInput("xab"), std::span<Slot>(slots).first(2));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->offset, 3u);
  EXPECT_EQ(describe(0, 3, slots), "p0 end 3 slots [1..3, 76..76]");
  // No slots at all: only the match end.
  m = v.vm.find_slots(cache, SearchInput("xab"), {});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->offset, 3u);
}

// The slot table's rows are as wide as the slots the search records: a
// which-patterns-match search keeps none, and a search with two slots needs
// two per state, whatever the group count. The table grows for a wider
// search and never shrinks, and answers stay the same at every width.
TEST(PikeVM, SlotTableAsWideAsTheSearch) {
  std::vector<std::string> patterns;
  // The number at the end makes some patterns prefixes of others: "x3" also matches where "x39"
  // does.
  for (int i = 0; i < 40; ++i) patterns.push_back("(a)(b)(c)(d)x" + std::to_string(i));
  const Vm v = make(patterns, MatchKind::All);
  const std::size_t states = v.nfa.states_len();
  const std::size_t all_slots = v.nfa.group_info().slot_len();
  // Each pattern has group 0 and four explicit groups, so ten slots. The 80 slots of the group 0
  // pairs come first, two per pattern, followed by eight explicit slots per pattern.
  ASSERT_EQ(all_slots, 40u * 10u);
  pikevm::Cache cache = v.vm.create_cache();
  // A new cache holds no slot rows; the table gets its size from the searches that follow.
  EXPECT_EQ(cache.curr.slot_table.size(), 0u);

  util::PatternSet set(patterns.size());
  // "abcdx7" yields pattern 7, and "abcdx39" yields 3 at the "3" and then 39 one byte later. The
  // `All` kind is needed here, as leftmost-first would end after the first match.
  v.vm.which_patterns_match(cache, SearchInput("abcdx7 abcdx39"), set);
  EXPECT_EQ(set.debug(), "PatternSet { len: 3, capacity: 40, which: [3, 7, 39] }");
  EXPECT_EQ(cache.curr.slot_table.size(), 0u);
  EXPECT_EQ(cache.next.slot_table.size(), 0u);

  // Pattern 7's group 0 lives in slots 14 and 15.
  const std::size_t narrow = 16;
  // Sixteen is the shortest prefix of the slots that still covers pattern 7's pair at 14 and 15.
  std::vector<Slot> some(narrow, 0);
  std::optional<util::MatchEnd> m = v.vm.find_slots(cache, SearchInput("abcdx7"), some);
  ASSERT_TRUE(m);
  EXPECT_EQ(describe(7, m->offset, std::span<const Slot>(some).subspan(14)), "p7 end 6 slots [0..6]");
  // The table holds one row per NFA state and one more row, each as wide as the slots passed in.
  EXPECT_EQ(cache.curr.slot_table.size(), narrow * (states + 1));
  EXPECT_EQ(cache.next.slot_table.size(), narrow * (states + 1));

  std::vector<Slot> every(all_slots, 0);
  std::optional<util::MatchEnd> wide = v.vm.find_slots(cache, SearchInput("abcdx7"), every);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->pattern, m->pattern);
  EXPECT_EQ(wide->offset, m->offset);
  EXPECT_EQ(cache.curr.slot_table.size(), all_slots * (states + 1));
  // The slots shared by both widths must agree, so a caller who asks for fewer slots gets a prefix
  // of the full answer.
  EXPECT_EQ(std::vector<Slot>(every.begin(), every.begin() + narrow), some);
  // Pattern 7's explicit groups: slots 80 + 8 × 7 onwards.
  EXPECT_EQ(describe(7, 6, std::span<const Slot>(every).subspan(80 + 8 * 7, 8)),
            "p7 end 6 slots [0..1, 1..2, 2..3, 3..4]");

  // Narrower again: the table keeps its length, and rows of the wider
  // layout do not leak into the answer.
  std::vector<Slot> again(narrow, 0);
  // The added "z" moves the match to 1..7, so a value left from the earlier searches, which found
  // 0..6, would show up.
  std::optional<util::MatchEnd> shifted = v.vm.find_slots(cache, SearchInput("zabcdx7"), again);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(describe(7, shifted->offset, std::span<const Slot>(again).subspan(14)), "p7 end 7 slots [1..7]");
  // Slots 0 to 13 belong to patterns 0 to 6, which do not match here, so they must read as absent.
  EXPECT_EQ(std::count(again.begin(), again.begin() + 14, Slot{0}), 14);
  EXPECT_EQ(cache.curr.slot_table.size(), all_slots * (states + 1));
}

// Slots from an earlier search never survive into a later one.
TEST(PikeVM, SlotsDoNotSurviveSearches) {
  const Vm v = make({"(a)|(b)"});
  pikevm::Cache cache = v.vm.create_cache();
  std::vector<Slot> slots(6, 0);
  ASSERT_TRUE(v.vm.find_slots(cache, SearchInput("a"), slots));
  EXPECT_EQ(describe(0, 1, slots), "p0 end 1 slots [0..1, 0..1, -]");
  // Neither the cache nor `slots` is cleared between the calls. The first search set group 1 to
  // 0..1, so the search itself has to write it back to absent for this answer to come out.
  ASSERT_TRUE(v.vm.find_slots(cache, SearchInput("b"), slots));
  EXPECT_EQ(describe(0, 1, slots), "p0 end 1 slots [0..1, -, 0..1]");
}

// A cache reset for another PikeVM serves it.
TEST(PikeVM, CacheResetForAnotherNfa) {
  const Vm small = make({"a"});
  const Vm large = make({"(x)(y)(z)+"});
  pikevm::Cache cache = small.vm.create_cache();
  // The cache was made for a smaller NFA with fewer states and groups, so it has to be reset for
  // the VM that will use it before the search.
  cache.reset(large.vm);
  std::vector<Slot> slots(large.nfa.group_info().slot_len(), 0);
  std::optional<util::MatchEnd> m = large.vm.find_slots(cache, SearchInput("xyzz"), slots);
  ASSERT_TRUE(m);
  // The repeated group keeps its last round: `z` matches at 2..3 and again at 3..4, and 3..4 is
  // reported.
  EXPECT_EQ(describe(0, m->offset, slots), "p0 end 4 slots [0..4, 0..1, 1..2, 3..4]");
}

TEST(PikeVM, ConfigOverwriteAndDebug) {
  pikevm::Config base;
  // An unset option prints as None although its getter falls back to a default, here
  // leftmost-first.
  EXPECT_EQ(base.debug(), "Config { match_kind: None, pre: None }");
  EXPECT_EQ(base.get_match_kind(), MatchKind::LeftmostFirst);
  pikevm::Config other;
  other.set_match_kind(MatchKind::All);
  // Options set in the argument win, and those it leaves unset keep the value of the configuration
  // the call is made on.
  const pikevm::Config merged = base.overwrite(other);
  EXPECT_EQ(merged.get_match_kind(), MatchKind::All);
  EXPECT_EQ(merged.debug(), "Config { match_kind: Some(All), pre: None }");
  pikevm::Config none;
  // Passing none still marks the option as set, so it prints as Some(None) after the merge.
  // `match_kind` is unset in `none`, so `All` is kept.
  none.set_prefilter(std::nullopt);
  EXPECT_EQ(merged.overwrite(none).debug(), "Config { match_kind: Some(All), pre: Some(None) }");
  EXPECT_FALSE(merged.overwrite(none).get_prefilter());
}

}  // namespace
}  // namespace zk::regex::nfa
