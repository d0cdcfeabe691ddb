// The search loops, driven through a plainly built reference automaton and
// scripted prefilters, against brute force.
#include "literal/aho_corasick/automaton/search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "literal/aho_corasick/automaton/automaton.h"
#include "literal/aho_corasick/automaton/testing/reference_automaton.h"

namespace zk::literal::aho_corasick {
namespace {

using testing::brute_find;
using testing::brute_overlapping;
using testing::drain_overlapping;
using testing::first_start_script;
using testing::ReferenceAutomaton;
using testing::ScriptedPrefilter;
using testing::show;

// Runs a search that is expected to succeed. A refused search is recorded as a test failure even
// when the caller expects no match; it then yields nullopt, so the calling test goes on instead of
// reading a value that isn't there.
std::optional<Match> find_ok(const ReferenceAutomaton& aut, const Input& input) {
  FindResult r = aut.find(input);
  EXPECT_TRUE(r.ok()) << r.error().debug();
  return r.ok() ? r.value() : std::nullopt;
}

TEST(MatchErrorTest, DebugForms) {
  EXPECT_EQ(MatchError::invalid_input_anchored().debug(), "MatchError(InvalidInputAnchored)");
  EXPECT_EQ(MatchError::invalid_input_unanchored().debug(), "MatchError(InvalidInputUnanchored)");
  EXPECT_EQ(MatchError::unsupported_empty().debug(), "MatchError(UnsupportedEmpty)");
  EXPECT_EQ(MatchError::unsupported_stream(MatchKind::Standard).debug(),
            "MatchError(UnsupportedStream { got: Standard })");
  EXPECT_EQ(MatchError::unsupported_overlapping(MatchKind::LeftmostFirst).debug(),
            "MatchError(UnsupportedOverlapping { got: LeftmostFirst })");
  EXPECT_EQ(MatchError::unsupported_overlapping(MatchKind::LeftmostLongest).debug(),
            "MatchError(UnsupportedOverlapping { got: LeftmostLongest })");
  // Copies two steps deep must keep both parts of the error, the kind and the match kind it
  // carries.
  MatchError copy = MatchError::unsupported_overlapping(MatchKind::LeftmostLongest);
  MatchError other = copy;
  EXPECT_EQ(copy, other);
  EXPECT_EQ(other.kind(), MatchErrorKind::UnsupportedOverlapping);
  EXPECT_EQ(other.got(), MatchKind::LeftmostLongest);
}

TEST(CheckAnchorModeTest, Table) {
  struct Row {
    StartKind kind;
    Anchored anchored;
    std::optional<MatchErrorKind> error;
  };
  const Row rows[] = {
      {StartKind::Both, Anchored::No, std::nullopt},
      {StartKind::Both, Anchored::Yes, std::nullopt},
      {StartKind::Unanchored, Anchored::No, std::nullopt},
      {StartKind::Unanchored, Anchored::Yes, MatchErrorKind::InvalidInputAnchored},
      {StartKind::Anchored, Anchored::Yes, std::nullopt},
      {StartKind::Anchored, Anchored::No, MatchErrorKind::InvalidInputUnanchored},
  };
  for (const Row& row : rows) {
    const std::optional<MatchError> got = check_anchor_mode(row.kind, row.anchored);
    // Must be an ASSERT: the dereference of `row.error` below relies on both sides having a value
    // whenever `got` does.
    ASSERT_EQ(got.has_value(), row.error.has_value());
    if (got) {
      EXPECT_EQ(got->kind(), *row.error);
    }
  }
}

TEST(InputTest, SpanChecks) {
  Input input("abc");
  EXPECT_EQ(input.get_span(), (Span{0, 3}));
  // An empty span still counts as a search to run, since an empty pattern can match in it. Only a
  // start past the end marks the input as done.
  input.span(3, 3);
  EXPECT_FALSE(input.is_done());
  // The start may exceed the end by exactly one: 4..3 is accepted and means done, while 3..1 below
  // aborts.
  input.span(4, 3);
  EXPECT_TRUE(input.is_done());
  EXPECT_DEATH(Input("abc").span(0, 4), "invalid span 0\\.\\.4 for haystack of length 3");
  EXPECT_DEATH(Input("abc").span(3, 1), "invalid span 3\\.\\.1 for haystack of length 3");
}

TEST(FindTest, DoneSpanAndEmptyPattern) {
  const ReferenceAutomaton aut({"", "a"}, MatchKind::LeftmostFirst);
  Input done("aaa");
  done.span(2, 1);
  // The start state of this automaton matches the empty pattern, so nullopt shows that a done
  // input returns before the start state is looked at.
  EXPECT_EQ(find_ok(aut, done), std::nullopt);
  AcOverlapState st;
  const ReferenceAutomaton standard({"", "a"}, MatchKind::Standard);
  EXPECT_FALSE(standard.find_overlapping(done, st).has_value());
  EXPECT_FALSE(st.found.has_value());

  Input empty_span("aaa");
  empty_span.span(2, 2);
  // The walk has no byte to read here. The match comes from the check of the start state before
  // the loop, at the absolute offset 2.
  EXPECT_EQ(find_ok(aut, empty_span), (Match{0, 2, 2}));
  // The first step reports the empty pattern and leaves `pending` at 1 with `state` still absent.
  // The second finds the list used up and ends without repeating the match.
  EXPECT_EQ(drain_overlapping(standard, empty_span), (std::vector<Match>{{0, 2, 2}}));
}

TEST(FindTest, EarliestStopsAtFirstMatchState) {
  const ReferenceAutomaton aut({"abcd", "ab"}, MatchKind::LeftmostLongest);
  // The walk holds 'ab' (1..3) when it passes that match state, then replaces it with 'abcd'
  // (1..5), which has the same start. With `earliest` it returns at offset 3.
  EXPECT_EQ(find_ok(aut, Input("xabcd")), (Match{0, 1, 5}));
  EXPECT_EQ(find_ok(aut, Input("xabcd").earliest(true)), (Match{1, 1, 3}));
  const ReferenceAutomaton standard({"abcd", "bc"}, MatchKind::Standard);
  // Standard semantics stop early without the flag: the state after 'abc' lists 'bc' through its
  // failure link, so the search ends at offset 3, before 'abcd' could complete.
  EXPECT_EQ(find_ok(standard, Input("abcd")), (Match{1, 1, 3}));
}

TEST(FindTest, AnchoredIgnoresMatchesStartingLater) {
  const ReferenceAutomaton aut({"b", "abc"}, MatchKind::Standard);
  // The state after 'ab' lists 'b' with start 1, not the span start 0, so the anchored walk passes
  // over it and goes on to 'abc'.
  EXPECT_EQ(find_ok(aut, Input("abc").anchored(Anchored::Yes)), (Match{1, 0, 3}));
  EXPECT_EQ(find_ok(aut, Input("abc")), (Match{0, 1, 2}));
  Input later("xabc");
  // The span start is now 1, so a match is compared with that offset and not with 0.
  later.span(1, 4).anchored(Anchored::Yes);
  EXPECT_EQ(find_ok(aut, later), (Match{1, 1, 4}));
}

TEST(FindTest, StartKindRefusals) {
  const ReferenceAutomaton unanchored({"a"}, MatchKind::Standard, StartKind::Unanchored);
  FindResult r = unanchored.find(Input("a").anchored(Anchored::Yes));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), MatchErrorKind::InvalidInputAnchored);
  const ReferenceAutomaton anchored({"a"}, MatchKind::Standard, StartKind::Anchored);
  r = anchored.find(Input("a"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), MatchErrorKind::InvalidInputUnanchored);
  AcOverlapState st;
  const std::optional<MatchError> e = anchored.find_overlapping(Input("a"), st);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind(), MatchErrorKind::InvalidInputUnanchored);
  // The step clears `found` before it asks for the start state, so a refused search leaves no
  // match behind.
  EXPECT_FALSE(st.found.has_value());
}

TEST(FindTest, PrefilterFullMatchIsTheResult) {
  // The scripted answer is not a real match: returning it shows that the
  // automaton was not walked.
  const ScriptedPrefilter pre([](std::string_view, std::uint64_t, std::uint64_t) {
    // Pattern 7 doesn't exist in the one-pattern automaton below; asking it for that pattern's
    // length would be a fatal error.
    return ScanCandidate::full_match(Match{7, 1, 2});
  });
  const ReferenceAutomaton aut({"zz"}, MatchKind::LeftmostFirst, StartKind::Both, &pre);
  EXPECT_EQ(find_ok(aut, Input("abc")), (Match{7, 1, 2}));
  EXPECT_EQ(pre.calls(), 1);
}

TEST(FindTest, PrefilterNoneMeansNoMatchAndSkipsAhead) {
  const ScriptedPrefilter none([](std::string_view, std::uint64_t, std::uint64_t) {
    return ScanCandidate::none();
  });
  const ReferenceAutomaton aut({"ab"}, MatchKind::Standard, StartKind::Both, &none);
  // The haystack does contain 'ab'. The nullopt shows that the walk takes the prefilter's "none"
  // as final.
  EXPECT_EQ(find_ok(aut, Input("ab")), std::nullopt);

  // A possible start jumps the walk; each return to the start asks again.
  const ScriptedPrefilter starts(first_start_script({"ab"}));
  const ReferenceAutomaton skipping({"ab"}, MatchKind::LeftmostFirst, StartKind::Both, &starts);
  // The first call jumps from 0 to the 'a' at 2. The 'x' at 3 leads back to the start state, where
  // the second call jumps from 3 to 6, and the walk then reads 'ab' up to 8.
  EXPECT_EQ(find_ok(skipping, Input("xxaxxxab")), (Match{0, 6, 8}));
  EXPECT_EQ(starts.calls(), 2);
  // An anchored search never asks the prefilter.
  EXPECT_EQ(find_ok(skipping, Input("ab").anchored(Anchored::Yes)), (Match{0, 0, 2}));
  EXPECT_EQ(starts.calls(), 2);
}

TEST(OverlappingTest, MatchesOfOneStateInListOrder) {
  const ReferenceAutomaton aut({"a", "ab", "b"}, MatchKind::Standard);
  // Two matches end at 2. The state after 'ab' lists its own pattern first, then 'b' copied from
  // its failure target, and `pending` hands them out one step at a time.
  EXPECT_EQ(drain_overlapping(aut, Input("ab")),
            (std::vector<Match>{{0, 0, 1}, {1, 0, 2}, {2, 1, 2}}));
}

TEST(OverlappingTest, FinishedStepStaysFinished) {
  const ReferenceAutomaton aut({"a"}, MatchKind::Standard);
  const Input input("aa");
  AcOverlapState st;
  std::vector<Match> got;
  // Five steps for two matches: the last three start from a finished search and must neither
  // repeat a match nor move past the end.
  for (int i = 0; i < 5; ++i) {
    ASSERT_FALSE(aut.find_overlapping(input, st).has_value());
    if (st.found) got.push_back(*st.found);
  }
  EXPECT_EQ(got, (std::vector<Match>{{0, 0, 1}, {0, 1, 2}}));
}

TEST(DifferentialTest, AllKindsModesAndPrefiltersAgainstBruteForce) {
  // The fixed seed replays the same cases on every run, so a failing round can be reproduced.
  std::mt19937 rng(12345);
  const MatchKind kinds[] = {MatchKind::Standard, MatchKind::LeftmostFirst,
                             MatchKind::LeftmostLongest};
  for (int round = 0; round < 3000; ++round) {
    const testing::RandomCase c = testing::random_case(rng, 6, 16);
    const std::vector<std::string>& patterns = c.patterns;
    // Declared outside the loops because each automaton keeps only a pointer to it.
    const ScriptedPrefilter pre(first_start_script(patterns));
    for (MatchKind kind : kinds) {
      for (bool with_prefilter : {false, true}) {
        // Like the real builders: no prefilter over a set with an empty pattern.
        if (with_prefilter && c.has_empty_pattern()) continue;
        const ReferenceAutomaton aut(patterns, kind, StartKind::Both,
                                     with_prefilter ? &pre : nullptr);
        for (Anchored mode : {Anchored::No, Anchored::Yes}) {
          Input input(c.haystack);
          input.span(c.start, c.end).anchored(mode);
          const std::optional<Match> want = brute_find(patterns, kind, input);
          SCOPED_TRACE(c.describe() + " kind " + std::string(match_kind_name(kind)) +
                       (mode == Anchored::Yes ? " anchored" : "") +
                       (with_prefilter ? " prefilter" : ""));
          // Compared as text so that a failure prints both matches in readable form.
          EXPECT_EQ(show(find_ok(aut, input)), show(want));
          // The overlapping step requires Standard semantics. The comparison covers order as well
          // as content: by end, then longest first, then lowest pattern ID.
          if (kind == MatchKind::Standard) {
            EXPECT_EQ(show(drain_overlapping(aut, input)),
                      show(brute_overlapping(patterns, input)));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zk::literal::aho_corasick
