// The noncontiguous NFA: empty pattern lists and empty patterns, leftmost-first
// dropping of patterns behind an earlier prefix, shared states of equal
// patterns, the order of states and the special IDs, build errors, the dump
// and the match lists of standard searches.
#include "literal/aho_corasick/nfa/noncontiguous.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "literal/aho_corasick/nfa/dump.h"
#include "literal/aho_corasick/nfa/testing/brute_force.h"

namespace zk::literal::aho_corasick::noncontiguous {
namespace {

using testing::RandomCase;

NFA build(const std::vector<std::string>& patterns, MatchKind kind = MatchKind::Standard,
          bool prefilter = true) {
  BuildResult<NFA> result = Builder().match_kind(kind).prefilter(prefilter).build(patterns);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().debug());
  return std::move(result.value());
}

// The IDs come back in list order, not sorted, so a comparison with the result also checks the
// order of the match list. A state that is not a match state gives an empty vector.
std::vector<PatternID> matches_of(const NFA& nfa, StateID id) {
  std::vector<PatternID> ids;
  if (!nfa.is_match(id)) return ids;
  for (std::uint64_t i = 0; i < nfa.match_len(id); ++i) ids.push_back(nfa.match_pattern(id, i));
  return ids;
}

// The state reached from the unanchored start over `text`.
StateID walk(const NFA& nfa, std::string_view text, Anchored anchored = Anchored::No) {
  // `anchored` picks the start state and also the stepping rule: on a missing edge an unanchored
  // walk follows failure links, while an anchored one goes to the dead state and stays there.
  StateID id = nfa.start_state(anchored).value();
  for (char c : text) id = nfa.next_state(anchored, id, static_cast<std::uint8_t>(c));
  return id;
}

TEST(NoncontiguousTest, EmptyPatternList) {
  const NFA nfa = build({});
  // With no patterns the trie adds nothing to the four fixed states: dead, fail and the two
  // starts. The starts follow directly at 2 and 3, and max_match_id stays at 1, which marks an
  // empty range of match states.
  EXPECT_EQ(nfa.states_len(), 4u);
  EXPECT_EQ(nfa.special().max_match_id, 1u);
  EXPECT_EQ(nfa.special().max_special_id, 1u);
  EXPECT_EQ(nfa.special().start_unanchored_id, 2u);
  EXPECT_EQ(nfa.special().start_anchored_id, 3u);
  EXPECT_EQ(nfa.prefilter(), nullptr);
  EXPECT_EQ(nfa.patterns_len(), 0u);
  EXPECT_EQ(nfa.min_pattern_len(), UINT64_MAX);
  EXPECT_EQ(nfa.max_pattern_len(), 0u);
  EXPECT_EQ(nfa.byte_classes().alphabet_len(), 1u);
}

TEST(NoncontiguousTest, EmptyPatternMakesTheStartsMatch) {
  for (MatchKind kind : {MatchKind::Standard, MatchKind::LeftmostFirst}) {
    // "cb" fails to "b", whose list already holds the empty pattern.
    const NFA nfa = build({"ab", "", "b", "cb"}, kind);
    const Special& special = nfa.special();
    // The empty pattern ends at the root of the trie, so both starts are match states. They come
    // after the other match states in the numbering, which puts the upper end of the match range
    // on the anchored start.
    EXPECT_EQ(special.max_match_id, special.start_anchored_id);
    EXPECT_TRUE(nfa.is_match(special.start_unanchored_id));
    EXPECT_EQ(matches_of(nfa, special.start_anchored_id), std::vector<PatternID>{1});
    EXPECT_EQ(nfa.prefilter(), nullptr);
    if (kind == MatchKind::Standard) {
      // Every state also carries the empty pattern, exactly once.
      for (StateID id = 2; id < nfa.states_len(); ++id) {
        const std::vector<PatternID> ids = matches_of(nfa, id);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 1u), 1) << "state " << id;
      }
      // A list holds the state's own pattern first, then what its failure link contributes: "ab"
      // gives 0, and its link to "b" adds that state's 2 and 1.
      EXPECT_EQ(matches_of(nfa, walk(nfa, "ab")), (std::vector<PatternID>{0, 2, 1}));
    } else {
      // The start's self-loops now lead to the dead state.
      EXPECT_EQ(nfa.follow_transition(special.start_unanchored_id, 'x'), kDeadState);
    }
  }
}

TEST(NoncontiguousTest, LeftmostFirstDropsPatternsBehindAnEarlierPrefix) {
  const NFA shadowed = build({"abc", "abcd"}, MatchKind::LeftmostFirst);
  const NFA standard = build({"abc", "abcd"}, MatchKind::Standard);
  // Pattern 0 is a proper prefix of pattern 1, so the node for the final "d" is not made, and that
  // is the one state of difference. The dropped pattern keeps its ID and length, as the next three
  // checks show.
  EXPECT_EQ(shadowed.states_len() + 1, standard.states_len());
  EXPECT_EQ(shadowed.patterns_len(), 2u);
  EXPECT_EQ(shadowed.pattern_len(1), 4u);
  EXPECT_EQ(shadowed.max_pattern_len(), 4u);
  EXPECT_EQ(matches_of(shadowed, walk(shadowed, "abcd", Anchored::Yes)),
            std::vector<PatternID>{});

  const NFA both = build({"abcd", "abc"}, MatchKind::LeftmostFirst);
  EXPECT_EQ(matches_of(both, walk(both, "abc", Anchored::Yes)), std::vector<PatternID>{1});
  EXPECT_EQ(matches_of(both, walk(both, "abcd", Anchored::Yes)), std::vector<PatternID>{0});

  // Standard and LeftmostLongest give the longer pattern its own state and
  // match.
  for (MatchKind kind : {MatchKind::Standard, MatchKind::LeftmostLongest}) {
    const NFA nfa = build({"abc", "abcd"}, kind);
    // Dead, fail and the two starts make four, and the nodes for "a", "ab", "abc" and "abcd" bring
    // the count to eight.
    EXPECT_EQ(nfa.states_len(), 8u) << match_kind_name(kind);
    EXPECT_EQ(matches_of(nfa, walk(nfa, "abc", Anchored::Yes)), std::vector<PatternID>{0});
    EXPECT_EQ(matches_of(nfa, walk(nfa, "abcd", Anchored::Yes)), std::vector<PatternID>{1});
  }
}

TEST(NoncontiguousTest, OverlappingSearchReportsEachEmptyMatchOnce) {
  // "ba" fails to "a", whose list already holds the empty pattern.
  const NFA nfa = build({"", "a", "ba"});
  const Input input("ba");
  AcOverlapState state;
  std::vector<Match> got;
  for (;;) {
    ASSERT_FALSE(nfa.find_overlapping(input, state).has_value());
    if (!state.found) break;
    got.push_back(*state.found);
  }
  // A Match is pattern, start, end. The empty pattern matches at 0 and 1; at 2 the state for "ba"
  // lists itself, then "a", then the empty pattern. A second copy of pattern 0 in that list would
  // show up here as an extra match.
  EXPECT_EQ(got, (std::vector<Match>{{0, 0, 0}, {0, 1, 1}, {2, 0, 2}, {1, 1, 2}, {0, 2, 2}}));
}

TEST(NoncontiguousTest, PrefilterSeesEveryPattern) {
  // The shadowed "abcd" adds nothing to the trie yet still counts, so the
  // prefilter is not the single-pattern substring finder.
  const NFA nfa = build({"abc", "abcd"}, MatchKind::LeftmostFirst);
  ASSERT_NE(nfa.prefilter(), nullptr);
  EXPECT_EQ(nfa.prefilter()->debug(), "StartBytesOne { byte1: 97 }");

  const NFA single = build({"abc"}, MatchKind::LeftmostFirst);
  const NFA plain = build({"abc"}, MatchKind::LeftmostFirst, false);
  // The two automata differ in the prefilter alone, so the 3 extra bytes are its share, as many as
  // "abc" has.
  EXPECT_EQ(single.memory_usage(), plain.memory_usage() + 3);
  EXPECT_EQ(single.find(Input("xxabc")).value(), (Match{0, 2, 5}));
}

TEST(NoncontiguousTest, EqualPatternsShareOneState) {
  for (MatchKind kind : {MatchKind::Standard, MatchKind::LeftmostFirst}) {
    const NFA nfa = build({"xy", "ab", "xy"}, kind);
    // Both copies of "xy" end at the same trie node, which collects their IDs in pattern order.
    // LeftmostFirst keeps the second copy too, because an equal pattern is not a proper prefix.
    EXPECT_EQ(matches_of(nfa, walk(nfa, "xy")), (std::vector<PatternID>{0, 2}));
  }
}

TEST(NoncontiguousTest, AnchoredStartHasNoSelfLoop) {
  const NFA nfa = build({"ab", "cd"});
  const StateID start = nfa.special().start_anchored_id;
  // follow_transition gives the raw answer, FAIL for a missing edge; next_state turns that into
  // the dead state when anchored, because a match may not begin later than the start.
  EXPECT_EQ(nfa.follow_transition(start, 'z'), kFailState);
  EXPECT_EQ(nfa.next_state(Anchored::Yes, start, 'z'), kDeadState);
  // The self-loop keeps an unanchored search at the start on bytes that begin no pattern. It also
  // ends the loop in next_state, which follows failure links until some state has a transition.
  EXPECT_EQ(nfa.next_state(Anchored::No, nfa.special().start_unanchored_id, 'z'),
            nfa.special().start_unanchored_id);
  // Unanchored, a deep state falls back along its failure links.
  EXPECT_EQ(matches_of(nfa, walk(nfa, "acd")), std::vector<PatternID>{1});
  EXPECT_EQ(walk(nfa, "ac", Anchored::Yes), kDeadState);
}

TEST(NoncontiguousTest, StateOrderAndSpecialIds) {
  const NFA nfa = build({"abc", "bc", "x"});
  const Special& special = nfa.special();
  // Match states: after "abc", "bc" and "x".
  EXPECT_EQ(special.max_match_id, 4u);
  // The match states take 2 to 4 after dead and fail, so the starts get the next two IDs, ahead of
  // the nodes for "a", "ab" and "b".
  EXPECT_EQ(special.start_unanchored_id, 5u);
  EXPECT_EQ(special.start_anchored_id, 6u);
  EXPECT_EQ(special.max_special_id, 6u);  // a prefilter is attached
  for (StateID id = 2; id <= 4; ++id) EXPECT_TRUE(nfa.is_match(id));
  for (StateID id = 5; id < nfa.states_len(); ++id) EXPECT_FALSE(nfa.is_match(id));
  EXPECT_EQ(matches_of(nfa, walk(nfa, "abc")), (std::vector<PatternID>{0, 1}));

  const NFA plain = build({"abc", "bc", "x"}, MatchKind::Standard, false);
  EXPECT_EQ(plain.special().max_special_id, plain.special().max_match_id);
  EXPECT_EQ(plain.prefilter(), nullptr);
}

TEST(NoncontiguousTest, LeftmostMatchStatesFailToDead) {
  const NFA nfa = build({"abcd", "bc"}, MatchKind::LeftmostLongest);
  const StateID bc = walk(nfa, "bc", Anchored::Yes);
  EXPECT_EQ(nfa.state(bc).fail, kDeadState);
  // Under Standard the same state fails back into the trie.
  const NFA standard = build({"abcd", "bc"});
  // "c" begins no pattern, so the failure link of "bc" leads to the start state, from where later
  // matches can still be found.
  EXPECT_NE(standard.state(walk(standard, "bc", Anchored::Yes)).fail, kDeadState);
}

TEST(NoncontiguousTest, Errors) {
  const std::vector<std::string> patterns = {"a"};
  EXPECT_EQ(BuildError::pattern_too_long(3, 2147483647).debug(),
            "BuildError { kind: PatternTooLong { pattern: PatternID(3), len: 2147483647 } }");
  EXPECT_EQ(BuildError::state_id_overflow(kMaxId, 2147483647).debug(),
            "BuildError { kind: StateIDOverflow { max: 2147483646, requested_max: 2147483647 } }");
  EXPECT_EQ(BuildError::pattern_id_overflow(kMaxId, 2147483647).debug(),
            "BuildError { kind: PatternIDOverflow { max: 2147483646, requested_max: 2147483647 } "
            "}");
  // A view of the right length stands in for a pattern too long to allocate;
  // the length is refused before any byte is read.
  const char byte = 'a';
  const std::string_view too_long(&byte, std::size_t{2147483647});
  const std::vector<std::string_view> views = {"ok", too_long};
  BuildResult<NFA> result = Builder().build(std::span<const std::string_view>(views));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), BuildError::pattern_too_long(1, 2147483647));
}

TEST(NoncontiguousTest, ByteClassesDebug) {
  EXPECT_EQ(ByteClasses::singletons().debug(), "ByteClasses(<one-class-per-byte>)");
  EXPECT_EQ(build({}).byte_classes().debug(), "ByteClasses(0 => [0-255])");
  EXPECT_EQ(build({"ab", "b"}).byte_classes().debug(),
            "ByteClasses(0 => [0-96], 1 => [97], 2 => [98], 3 => [99-255])");
  // Used bytes at both ends of the range leave no empty class beside them. The one-byte string is
  // built by count because the literal "\0" would convert to an empty string.
  EXPECT_EQ(build({"\xff", std::string(1, '\0')}).byte_classes().debug(),
            "ByteClasses(0 => [0], 1 => [1-254], 2 => [255])");
  EXPECT_EQ(build({"\xff"}).byte_classes().stride2(), 1u);
  EXPECT_EQ(build({"ab", "b"}).byte_classes().stride2(), 2u);
}

TEST(NoncontiguousTest, Dump) {
  const NFA nfa = build({"a b", "b"}, MatchKind::Standard, false);
  // The number in parentheses is the failure link. State 2 ends "a b" and fails to 3, which ends
  // "b", so it lists 0 and then 1. The two starts differ on bytes that begin no pattern: 4 loops
  // to itself, while 5 leads to 1, the fail state.
  EXPECT_EQ(nfa.debug(),
            "noncontiguous::NFA(\n"
            "D 000000(000000): \\x00-\\xFF => 0\n"
            "F 000001:\n"
            "* 000002(000003): \n"
            "         matches: 0, 1\n"
            "* 000003(000004): \n"
            "         matches: 1\n"
            " >000004(000000): \\x00-` => 4, a => 6, b => 3, c-\\xFF => 4\n"
            " >000005(000000): \\x00-` => 1, a => 6, b => 3, c-\\xFF => 1\n"
            "  000006(000004): ' ' => 7\n"
            "  000007(000004): b => 2\n"
            "match kind: Standard\n"
            "prefilter: false\n"
            "state length: 8\n"
            "pattern length: 2\n"
            "shortest pattern length: 1\n"
            "longest pattern length: 3\n"
            "memory usage: 7287\n"
            ")\n");
}

// Under Standard semantics, the state after each byte lists exactly the
// patterns ending there.
TEST(NoncontiguousTest, StandardMatchListsAgreeWithBruteForce) {
  RandomCase random(11);
  for (int round = 0; round < 1500; ++round) {
    const std::vector<std::string> patterns = random.patterns(6, 4, round % 4 == 0);
    const std::string haystack = random.text(24);
    const NFA nfa = build(patterns);
    StateID id = nfa.start_state(Anchored::No).value();
    // The loop checks haystack.size() + 1 states: the start state at end 0, then the one after
    // each byte. The break sits between check and step, so the last state is still compared and no
    // byte past the end is read.
    for (std::uint64_t end = 0;; ++end) {
      std::vector<PatternID> got = matches_of(nfa, id);
      // Match lists follow the failure links, as in 0, 2, 1 for "ab" above, while the expected IDs
      // are ascending.
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got, testing::patterns_ending_at(patterns, haystack, end))
          << "round " << round << " at " << end;
      if (end == haystack.size()) break;
      id = nfa.next_state(Anchored::No, id, static_cast<std::uint8_t>(haystack[end]));
    }
  }
}

// The first match of every kind, anchored or not, with and without the
// prefilter, against brute force.
TEST(NoncontiguousTest, FirstMatchAgreesWithBruteForce) {
  RandomCase random(12);
  for (int round = 0; round < 3000; ++round) {
    // The kind cycles with period 3 and the prefilter switch with period 2, so six rounds cover
    // each pairing. The cast relies on the MatchKind values being 0, 1 and 2.
    const auto kind = static_cast<MatchKind>(round % 3);
    const std::vector<std::string> patterns = random.patterns(5, 4, round % 5 == 0);
    const std::string haystack = random.text(20);
    const NFA nfa = build(patterns, kind, round % 2 == 0);
    const std::uint64_t start = random.pick(0, haystack.size());
    for (Anchored anchored : {Anchored::No, Anchored::Yes}) {
      Input input(haystack);
      input.span(start, haystack.size()).anchored(anchored);
      const FindResult got = nfa.find(input);
      ASSERT_TRUE(got.ok());
      ASSERT_EQ(got.value(), testing::first_match(patterns, haystack, start, haystack.size(), kind,
                                                  anchored == Anchored::Yes))
          << "round " << round << " kind " << match_kind_name(kind) << " anchored "
          << (anchored == Anchored::Yes) << " start " << start;
    }
  }
}

}  // namespace
}  // namespace zk::literal::aho_corasick::noncontiguous
