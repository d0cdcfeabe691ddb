// The checks a matcher makes in front of its automaton's searches, shown with
// the reference automaton behind the interface.
#include "literal/aho_corasick/ahocorasick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "literal/aho_corasick/automaton/testing/reference_automaton.h"

namespace zk::literal::aho_corasick {
namespace {

using testing::ReferenceAcAutomaton;
using testing::ReferenceAutomaton;

// Most tests build a matcher over the reference automaton and look at which error, or which
// matches, come back from its two searches. Expected errors are compared by kind or by debug text,
// and overlapping matches are drained into a vector to compare their order as well. One death test
// swaps in a stub automaton that passes the checks and then fails on its first step.
AhoCorasick reference_matcher(const std::vector<std::string>& patterns, MatchKind kind,
                              StartKind start_kind) {
  auto aut = std::make_shared<ReferenceAcAutomaton>(ReferenceAutomaton(patterns, kind, start_kind));
  return AhoCorasick(std::move(aut), AutomatonKind::NoncontiguousNFA, start_kind);
}

std::vector<Match> collect(FindOverlappingIter it) {
  std::vector<Match> out;
  while (std::optional<Match> m = it.next()) out.push_back(*m);
  return out;
}

// An automaton whose overlapping steps fail although its start state and
// match kind pass every check in front of them: a broken invariant.
class FailingStepAutomaton final : public AcAutomaton {
 public:
  // Succeeds for both modes, so the start-state check made when the iterator is created lets this
  // automaton through.
  Result<StateID> start_state(Anchored) const override { return StateID{2}; }
  StateID next_state(Anchored, StateID, std::uint8_t) const override { return 0; }
  bool is_special(StateID id) const override { return id == 0; }
  bool is_dead(StateID id) const override { return id == 0; }
  bool is_match(StateID) const override { return false; }
  bool is_start(StateID id) const override { return id == 2; }
  MatchKind match_kind() const override { return MatchKind::Standard; }
  std::uint64_t match_len(StateID) const override { return 0; }
  PatternID match_pattern(StateID, std::uint64_t) const override { return 0; }
  std::uint64_t patterns_len() const override { return 0; }
  std::uint64_t pattern_len(PatternID) const override { return 0; }
  std::uint64_t min_pattern_len() const override { return 0; }
  std::uint64_t max_pattern_len() const override { return 0; }
  std::uint64_t memory_usage() const override { return 0; }
  const Prefilter* prefilter() const override { return nullptr; }
  FindResult find(const Input&) const override { return FindResult(std::nullopt); }
  // Fails on the first step and leaves the state untouched, which is the case next() treats as
  // fatal.
  std::optional<MatchError> find_overlapping(const Input&, AcOverlapState&) const override {
    return MatchError::invalid_input_anchored();
  }
  void append_debug(std::string& out) const override { out += "failing"; }
};

TEST(AhoCorasickDeathTest, FailingOverlappingStepIsABrokenInvariant) {
  const AhoCorasick ac(std::make_shared<FailingStepAutomaton>(), AutomatonKind::DFA,
                       StartKind::Unanchored);
  // Creating the iterator must succeed, otherwise the death below would not show that the step is
  // what fails.
  Result<FindOverlappingIter> it = ac.try_find_overlapping_iter(Input("a"));
  ASSERT_TRUE(it.ok());
  // The statement runs in a child process, and the text is matched against what that child writes
  // to stderr.
  EXPECT_DEATH(it.value().next(), "already checked that no match error can occur here");
}

TEST(AhoCorasickTest, TryFindChecksTheStartKindFirst) {
  const AhoCorasick ac = reference_matcher({"ab"}, MatchKind::LeftmostFirst, StartKind::Unanchored);
  // The haystack does contain "ab", so an error here and not an empty result shows that the mode
  // is refused before the search.
  FindResult r = ac.try_find(Input("xab").anchored(Anchored::Yes));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().debug(), "MatchError(InvalidInputAnchored)");
  r = ac.try_find(Input("xab"));
  ASSERT_TRUE(r.ok());
  // Pattern 0 matches at 1..3, after the leading "x".
  EXPECT_EQ(r.value(), (Match{0, 1, 3}));

  const AhoCorasick anchored = reference_matcher({"ab"}, MatchKind::Standard, StartKind::Anchored);
  // "ab" would match at offset 0 even when anchored, but the input is unanchored by default and an
  // Anchored matcher refuses that.
  r = anchored.try_find(Input("ab"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), MatchErrorKind::InvalidInputUnanchored);
}

TEST(AhoCorasickTest, OverlappingIterationNeedsStandardSemantics) {
  // StartKind::Both passes the anchored-mode check, which leaves the match kind as the reason for
  // the refusal.
  const AhoCorasick ac = reference_matcher({"a"}, MatchKind::LeftmostFirst, StartKind::Both);
  Result<FindOverlappingIter> it = ac.try_find_overlapping_iter(Input("a"));
  ASSERT_FALSE(it.ok());
  EXPECT_EQ(it.error().debug(), "MatchError(UnsupportedOverlapping { got: LeftmostFirst })");

  // Here the match kind is Standard, so the error can only come from the anchored mode.
  const AhoCorasick unanchored =
      reference_matcher({"a"}, MatchKind::Standard, StartKind::Unanchored);
  it = unanchored.try_find_overlapping_iter(Input("a").anchored(Anchored::Yes));
  ASSERT_FALSE(it.ok());
  EXPECT_EQ(it.error().kind(), MatchErrorKind::InvalidInputAnchored);
}

TEST(AhoCorasickTest, OverlappingIterationReportsEveryMatch) {
  const AhoCorasick ac =
      reference_matcher({"a", "ab", "b"}, MatchKind::Standard, StartKind::Unanchored);
  Result<FindOverlappingIter> it = ac.try_find_overlapping_iter(Input("ab"));
  ASSERT_TRUE(it.ok());
  // "a" ends at 1 and comes first. "ab" and "b" both end at 2, and the longer one, pattern 1 at
  // 0..2, goes before pattern 2 at 1..2.
  EXPECT_EQ(collect(std::move(it.value())), (std::vector<Match>{{0, 0, 1}, {1, 0, 2}, {2, 1, 2}}));
  EXPECT_EQ(ac.debug(), "AhoCorasick(reference)");
}

}  // namespace
}  // namespace zk::literal::aho_corasick
