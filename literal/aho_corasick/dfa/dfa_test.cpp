// The Aho-Corasick DFA: row counts and start kinds, the dead fail row and
// leftmost match states that die, the prefilter carried over, the dump, and
// the three automata agreeing on every search.
#include "literal/aho_corasick/dfa/dfa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "literal/aho_corasick/nfa/contiguous.h"
#include "literal/aho_corasick/nfa/noncontiguous.h"
#include "literal/aho_corasick/nfa/testing/brute_force.h"

namespace zk::literal::aho_corasick::dfa {
namespace {

using testing::RandomCase;

// EXPECT is used because the ASSERT macros return without a value and so cannot be used in a
// function that returns one.
noncontiguous::NFA build_nfa(const std::vector<std::string>& patterns,
                             MatchKind kind = MatchKind::Standard, bool prefilter = false) {
  BuildResult<noncontiguous::NFA> nnfa =
      noncontiguous::Builder().match_kind(kind).prefilter(prefilter).build(patterns);
  EXPECT_TRUE(nnfa.ok());
  return std::move(nnfa.value());
}

DFA convert(const noncontiguous::NFA& nnfa, StartKind start_kind) {
  BuildResult<DFA> dfa = Builder().start_kind(start_kind).build_from_noncontiguous(nnfa);
  EXPECT_TRUE(dfa.ok());
  return std::move(dfa.value());
}

// The three patterns share no prefix, so the trie has 3 + 3 + 1 = 7 states; with dead, fail and
// two starts n is 11, and a Both build has 18 rows.
TEST(DfaTest, RowCounts) {
  const noncontiguous::NFA nnfa = build_nfa({"abc", "bcd", "x"});
  const std::uint64_t n = nnfa.states_len();
  EXPECT_EQ(convert(nnfa, StartKind::Unanchored).state_len(), n);
  EXPECT_EQ(convert(nnfa, StartKind::Anchored).state_len(), n);
  const DFA both = convert(nnfa, StartKind::Both);
  EXPECT_EQ(both.state_len(), 2 * n - 4);
  // The table holds full strides, so its size is the row count shifted by stride2 even when the
  // alphabet is shorter than the stride.
  EXPECT_EQ(both.transitions().size(), both.state_len() << both.stride2());
}

TEST(DfaTest, StartKinds) {
  const noncontiguous::NFA nnfa = build_nfa({"ab"});
  const DFA anchored = convert(nnfa, StartKind::Anchored);
  EXPECT_EQ(anchored.special().start_unanchored_id, kDeadState);
  ASSERT_FALSE(anchored.start_state(Anchored::No).ok());
  EXPECT_EQ(anchored.start_state(Anchored::No).error(), MatchError::invalid_input_unanchored());
  EXPECT_TRUE(anchored.start_state(Anchored::Yes).ok());

  const DFA unanchored = convert(nnfa, StartKind::Unanchored);
  EXPECT_EQ(unanchored.special().start_anchored_id, kDeadState);
  EXPECT_EQ(unanchored.start_state(Anchored::Yes).error(), MatchError::invalid_input_anchored());
  Input input("xab");
  input.anchored(Anchored::Yes);
  // An anchored search of "xab" would find nothing anyway, so the test asks for an error, not for
  // an empty result.
  EXPECT_FALSE(unanchored.find(input).ok());
}

TEST(DfaTest, FailRowIsDeadAndLeftmostMatchStatesDie) {
  const noncontiguous::NFA nnfa = build_nfa({"ab", "b"}, MatchKind::LeftmostFirst);
  // These two kinds go through the two different branches of the build: scaling in place, and
  // mapping over doubled rows.
  for (StartKind kind : {StartKind::Unanchored, StartKind::Both}) {
    const DFA dfa = convert(nnfa, kind);
    // The fail state is row 1, so its ID is exactly one stride.
    const StateID fail_row = StateID{1} << dfa.stride2();
    for (std::uint32_t c = 0; c < dfa.alphabet_len(); ++c) {
      EXPECT_EQ(dfa.transitions()[fail_row + c], kDeadState);
    }
    StateID id = dfa.start_state(Anchored::No).value();
    // From the start, 'b' completes the second pattern. Under leftmost semantics nothing that
    // begins later can replace this match, so every following byte must lead to DEAD and not back
    // into the trie. The byte 'z' stands for those in no pattern.
    id = dfa.next_state(Anchored::No, id, 'b');
    ASSERT_TRUE(dfa.is_match(id));
    for (std::uint8_t byte : {'a', 'b', 'z'}) {
      EXPECT_EQ(dfa.next_state(Anchored::No, id, byte), kDeadState);
    }
  }
}

TEST(DfaTest, KeepsThePrefilter) {
  const noncontiguous::NFA nnfa = build_nfa({"ab", "cd"}, MatchKind::Standard, true);
  for (StartKind kind : {StartKind::Both, StartKind::Unanchored, StartKind::Anchored}) {
    const DFA dfa = convert(nnfa, kind);
    ASSERT_NE(dfa.prefilter(), nullptr);
    // Comparing addresses shows that the DFA shares the NFA's scanner and has not built a second
    // one.
    EXPECT_EQ(&dfa.prefilter()->scanner(), &nnfa.prefilter()->scanner());
    // With a prefilter the start states are special: the anchored start is
    // NFA state 5, and with both kinds row 7 (two rows for each of the two
    // match states, then the two starts).
    ASSERT_EQ(nnfa.special().start_anchored_id, 5u);
    // Special IDs are premultiplied like all state IDs, hence the shift of the row number.
    EXPECT_EQ(dfa.special().max_special_id, (kind == StartKind::Both ? 7u : 5u) << dfa.stride2());
  }
  EXPECT_EQ(convert(build_nfa({"ab", "cd"}), StartKind::Both).prefilter(), nullptr);
}

// Both patterns match at 0, and the one listed first wins although the other is longer, so the
// match is pattern 0 over [0, 3).
TEST(DfaTest, BuildFromPatterns) {
  BuildResult<DFA> dfa = Builder()
                             .match_kind(MatchKind::LeftmostFirst)
                             .prefilter(false)
                             .start_kind(StartKind::Anchored)
                             .build(std::vector<std::string>{"foo", "foobar"});
  ASSERT_TRUE(dfa.ok());
  Input input("foobar");
  input.anchored(Anchored::Yes);
  EXPECT_EQ(dfa.value().find(input).value(), (Match{0, 0, 3}));
}

// Without patterns all 256 bytes fall into one class and the stride is 1, so IDs equal row
// numbers. The unanchored start loops to itself while the anchored one dies. The shortest length
// keeps its initial UINT64_MAX, since no pattern lowers it. Memory is 4 cells of 4 bytes.
TEST(DfaTest, DumpOverOneClass) {
  const DFA dfa = convert(build_nfa({}), StartKind::Both);
  EXPECT_EQ(dfa.debug(),
            "dfa::DFA(\n"
            "D 000000: \\x00 => 0\n"
            "F 000001:\n"
            " >000002: \\x00 => 2\n"
            " >000003: \\x00 => 0\n"
            "match kind: Standard\n"
            "prefilter: false\n"
            "state length: 4\n"
            "pattern length: 0\n"
            "shortest pattern length: 18446744073709551615\n"
            "longest pattern length: 0\n"
            "alphabet length: 1\n"
            "stride: 1\n"
            "byte classes: ByteClasses(0 => [0-255])\n"
            "memory usage: 16\n"
            ")\n");
}

// Six states at stride 4 give IDs 0 to 20. Row 8 has read "a": 'b' leads to row 12, and another
// 'a' leads back to row 8 through the failure link. Row 20 is the NFA's anchored start; it has no
// start mark because this DFA was built for unanchored searches only. The memory is 96 bytes of
// cells, 48 for two vector headers, 8 of match entries and 8 of pattern lengths: 160.
TEST(DfaTest, Dump) {
  const DFA dfa = convert(build_nfa({"a", "ab"}), StartKind::Unanchored);
  EXPECT_EQ(dfa.debug(),
            "dfa::DFA(\n"
            "D 000000: \\x00-\\x03 => 0\n"
            "F 000004:\n"
            "* 000008: \\x00 => 16, \\x01 => 8, \\x02 => 12, \\x03 => 16\n"
            " matches: 0\n"
            "* 000012: \\x00 => 16, \\x01 => 8, \\x02-\\x03 => 16\n"
            " matches: 1\n"
            " >000016: \\x00 => 16, \\x01 => 8, \\x02-\\x03 => 16\n"
            "  000020: \\x00 => 0, \\x01 => 8, \\x02-\\x03 => 0\n"
            "match kind: Standard\n"
            "prefilter: false\n"
            "state length: 6\n"
            "pattern length: 2\n"
            "shortest pattern length: 1\n"
            "longest pattern length: 2\n"
            "alphabet length: 4\n"
            "stride: 4\n"
            "byte classes: ByteClasses(0 => [0-96], 1 => [97], 2 => [98], 3 => [99-255])\n"
            "memory usage: 160\n"
            ")\n");
}

// What a walk observes after each byte: dead, match (with the list), start.
struct Step {
  // State IDs are not recorded, because the automata number their states differently; only what a
  // search can observe is compared.
  bool dead;
  bool start;
  std::vector<PatternID> matches;
  friend bool operator==(const Step&, const Step&) = default;
};

// Records the start state before any byte is read, so a walk that never dies yields
// haystack.size() + 1 steps. A dead state is recorded and then ends the walk, which makes the byte
// of death part of the comparison. The automaton must support the given mode, since the start
// state is taken without a check.
template <class Aut>
std::vector<Step> steps(const Aut& aut, std::string_view haystack, Anchored anchored) {
  std::vector<Step> out;
  StateID id = aut.start_state(anchored).value();
  for (std::size_t at = 0;; ++at) {
    // A DFA built for one start kind stores DEAD as the other start, so the
    // start test means something only for live states.
    Step step{aut.is_dead(id), !aut.is_dead(id) && aut.is_start(id), {}};
    if (aut.is_match(id)) {
      // The list is kept in the automaton's own order, so a difference in match order fails too.
      for (std::uint64_t i = 0; i < aut.match_len(id); ++i) {
        step.matches.push_back(aut.match_pattern(id, i));
      }
    }
    out.push_back(step);
    if (at == haystack.size() || aut.is_dead(id)) break;
    id = aut.next_state(anchored, id, static_cast<std::uint8_t>(haystack[at]));
  }
  return out;
}

// The quotes keep an empty pattern or haystack visible in a failure message.
std::string describe(const std::vector<std::string>& patterns, const std::string& haystack) {
  std::string out = "patterns:";
  for (const std::string& p : patterns) out += " '" + p + "'";
  return out + " haystack '" + haystack + "'";
}

// The three automata step for step alike, and their searches agree with
// brute force.
TEST(DfaTest, AllThreeAutomataAgree) {
  RandomCase random(21);
  for (int round = 0; round < 2400; ++round) {
    // The kind repeats every 3 rounds and the prefilter setting every 4, so any 12 consecutive
    // rounds cover all six pairings. Round 5, for example, has kind 2, a prefilter and the
    // four-letter alphabet.
    const auto kind = static_cast<MatchKind>(round % 3);
    const std::vector<std::string> patterns = random.patterns(6, 5, round % 6 == 0);
    const std::string haystack = random.text(24, round % 2 == 0 ? "abc" : "abcd");
    const noncontiguous::NFA nnfa = build_nfa(patterns, kind, round % 4 < 2);
    BuildResult<contiguous::NFA> cnfa = contiguous::Builder().build_from_noncontiguous(nnfa);
    ASSERT_TRUE(cnfa.ok());
    const DFA both = convert(nnfa, StartKind::Both);
    const DFA unanchored = convert(nnfa, StartKind::Unanchored);
    const DFA anchored = convert(nnfa, StartKind::Anchored);
    const std::string context = describe(patterns, haystack);

    // The noncontiguous NFA is the reference for the walks, as the others are all converted from
    // it. The single-kind DFAs each take part only in the mode they were built for.
    const std::vector<Step> expected = steps(nnfa, haystack, Anchored::No);
    ASSERT_EQ(steps(cnfa.value(), haystack, Anchored::No), expected) << context;
    ASSERT_EQ(steps(both, haystack, Anchored::No), expected) << context;
    ASSERT_EQ(steps(unanchored, haystack, Anchored::No), expected) << context;
    const std::vector<Step> expected_anchored = steps(nnfa, haystack, Anchored::Yes);
    ASSERT_EQ(steps(cnfa.value(), haystack, Anchored::Yes), expected_anchored) << context;
    ASSERT_EQ(steps(both, haystack, Anchored::Yes), expected_anchored) << context;
    ASSERT_EQ(steps(anchored, haystack, Anchored::Yes), expected_anchored) << context;

    // The walks above read the haystack from its beginning; the searches start at a random offset,
    // so spans that begin inside the text are covered as well.
    const std::uint64_t start = random.pick(0, haystack.size());
    for (Anchored mode : {Anchored::No, Anchored::Yes}) {
      Input input(haystack);
      input.span(start, haystack.size()).anchored(mode);
      // The expected match comes from the patterns and the text alone, so an error common to all
      // the automata would still show.
      const std::optional<Match> want = testing::first_match(
          patterns, haystack, start, haystack.size(), kind, mode == Anchored::Yes);
      ASSERT_EQ(cnfa.value().find(input).value(), want) << context;
      ASSERT_EQ(both.find(input).value(), want) << context;
      // A DFA with the other start kind would return an error here instead of a match.
      const DFA& single = mode == Anchored::Yes ? anchored : unanchored;
      ASSERT_EQ(single.find(input).value(), want) << context;
    }
  }
}

}  // namespace
}  // namespace zk::literal::aho_corasick::dfa
