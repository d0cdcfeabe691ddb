// Matcher builds: the automatic kind choice and its thresholds, the regex
// prefilter constructors, and every automaton kind against brute force.
#include "literal/ahocorasick/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "literal/ahocorasick/regex_prefilters.h"
#include "literal/automaton/testing/reference_automaton.h"

namespace zk::literal::aho_corasick {
namespace {

using testing::brute_find;
using testing::brute_overlapping;
using testing::show;

// n distinct literals of 3 letters or more.
std::vector<std::string> distinct_literals(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) {
    std::string s = "q";
    // Writes i in base 26, lowest digit first: 0 gives "qaz", 25 gives "qzz", 26 gives "qabz" and
    // 300 gives "qolz". Different numbers have different digit strings, so no literal repeats.
    for (std::size_t v = i; ; v /= 26) {
      s += static_cast<char>('a' + v % 26);
      // Tested after the digit is appended, so 0 still gets one digit and no literal is padded
      // with extra ones.
      if (v < 26) break;
    }
    out.push_back(s + "z");
  }
  return out;
}

// Ends the whole test program on a failed build, so callers can use the returned matcher without a
// check of their own.
AhoCorasick build_ok(const AhoCorasickBuilder& builder, const std::vector<std::string>& patterns) {
  BuildResult<AhoCorasick> built = builder.build(patterns);
  EXPECT_TRUE(built.ok());
  // EXPECT_TRUE only records the failure and goes on, and ASSERT_TRUE cannot be used in a function
  // that returns a value, so the abort keeps value() from being reached without a matcher.
  if (!built.ok()) std::abort();
  return built.value();
}

// Collects the matches in the order the iterator yields them. A refused search is recorded as a
// test failure and gives an empty list.
std::vector<Match> overlapping(const AhoCorasick& ac, const Input& input) {
  Result<FindOverlappingIter> it = ac.try_find_overlapping_iter(input);
  EXPECT_TRUE(it.ok()) << it.error().debug();
  std::vector<Match> out;
  if (!it.ok()) return out;
  while (std::optional<Match> m = it.value().next()) out.push_back(*m);
  return out;
}

TEST(ChooseAutomatonKindTest, Thresholds) {
  struct Row {
    std::size_t patterns;
    StartKind start_kind;
    AutomatonKind want;
  };
  // Pins both sides of the limit: 100 patterns still get a DFA, 101 do not. Asking for both start
  // kinds rules the DFA out even for a single pattern.
  const Row rows[] = {
      {1, StartKind::Unanchored, AutomatonKind::DFA},
      {100, StartKind::Unanchored, AutomatonKind::DFA},
      {101, StartKind::Unanchored, AutomatonKind::ContiguousNFA},
      {100, StartKind::Anchored, AutomatonKind::DFA},
      {1, StartKind::Both, AutomatonKind::ContiguousNFA},
      {100, StartKind::Both, AutomatonKind::ContiguousNFA},
  };
  for (const Row& row : rows) {
    AhoCorasickBuilder builder;
    builder.start_kind(row.start_kind);
    const AhoCorasick ac = build_ok(builder, distinct_literals(row.patterns));
    EXPECT_EQ(ac.kind(), row.want) << row.patterns << " patterns";
    EXPECT_EQ(ac.start_kind(), row.start_kind);
    EXPECT_EQ(ac.patterns_len(), row.patterns);
  }
}

TEST(ChooseAutomatonKindTest, DemandedKindsAreKept) {
  for (AutomatonKind kind : {AutomatonKind::NoncontiguousNFA, AutomatonKind::ContiguousNFA,
                             AutomatonKind::DFA}) {
    AhoCorasickBuilder builder;
    // With both start kinds the automatic choice would be the contiguous NFA, so getting the other
    // two kinds shows that the demand wins.
    builder.kind(kind).start_kind(StartKind::Both);
    const AhoCorasick ac = build_ok(builder, {"abc", "bcd"});
    EXPECT_EQ(ac.kind(), kind);
    EXPECT_GT(ac.memory_usage(), 0u);
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    EXPECT_EQ(ac.debug().rfind("AhoCorasick(", 0), 0u);
  }
}

TEST(RegexPrefilterTest, AhoCorasickKindByNeedleCount) {
  // The limit here is 500 needles, and a DFA is expected up to it although the matcher supports
  // both start kinds, unlike in the automatic choice tested above.
  for (std::size_t n : {2, 500, 501}) {
    const std::optional<prefilter::AhoCorasick> pre =
        prefilter::AhoCorasick::new_from_byte_strings(distinct_literals(n));
    ASSERT_TRUE(pre.has_value()) << n;
    EXPECT_EQ(pre->ac.kind(), n <= 500 ? AutomatonKind::DFA : AutomatonKind::ContiguousNFA);
    EXPECT_EQ(pre->ac.match_kind(), MatchKind::LeftmostFirst);
    EXPECT_EQ(pre->ac.start_kind(), StartKind::Both);
    // The matcher serves as a prefilter itself, so its automaton is expected to carry none of its
    // own.
    EXPECT_EQ(pre->ac.automaton().prefilter(), nullptr);
  }
}

TEST(RegexPrefilterTest, AhoCorasickFindAndPrefix) {
  const std::optional<prefilter::AhoCorasick> pre =
      prefilter::AhoCorasick::new_from_byte_strings(std::vector<std::string>{"bcd", "b", "abcz"});
  ASSERT_TRUE(pre.has_value());
  // "abcz" begins matching at 1 and fails on 'd', so the search has to fall back to "bcd" at 2.
  // "b" matches there too, but "bcd" is listed earlier and leftmost-first prefers it.
  EXPECT_EQ(pre->find("xabcd", Span{0, 5}), (Span{2, 5}));
  // The span covers only "xa", so the needles beyond its end must not be seen.
  EXPECT_EQ(pre->find("xabcd", Span{0, 2}), std::nullopt);
  EXPECT_EQ(pre->prefix("xabcd", Span{0, 5}), std::nullopt);
  // prefix accepts only a match that begins at the start of the span; the result is still in
  // haystack offsets, not relative to the span.
  EXPECT_EQ(pre->prefix("xabcd", Span{2, 5}), (Span{2, 5}));
  EXPECT_EQ(pre->debug().rfind("AhoCorasick { ac: AhoCorasick(", 0), 0u);

  struct Literal {
    std::vector<std::uint8_t> bytes;
    bool exact;
  };
  // One exact and one inexact literal; the search below finds "bar", so an inexact literal is kept
  // as a needle as well.
  const std::vector<Literal> literals = {{{'f', 'o', 'o'}, true}, {{'b', 'a', 'r'}, false}};
  const std::optional<prefilter::AhoCorasick> from_literals =
      prefilter::AhoCorasick::new_from_literals(literals);
  ASSERT_TRUE(from_literals.has_value());
  EXPECT_EQ(from_literals->find("xxbar", Span{0, 5}), (Span{2, 5}));
}

TEST(RegexPrefilterTest, MetaLiteralsMatcher) {
  const std::vector<std::string> needles = distinct_literals(501);
  // The views point into the strings of needles, which must stay alive and unchanged while the
  // views are in use.
  const std::vector<std::string_view> views(needles.begin(), needles.end());
  const std::optional<prefilter::AhoCorasick> pre =
      prefilter::build_ac_for_meta_literals(MatchKind::LeftmostFirst, views);
  ASSERT_TRUE(pre.has_value());
  EXPECT_EQ(pre->ac.kind(), AutomatonKind::ContiguousNFA);
  // needles[300] is "qolz", so the haystack is "xxqolz" and the expected span is 2 to 6.
  EXPECT_EQ(pre->find("xx" + needles[300], Span{0, 2 + needles[300].size()}),
            (Span{2, 2 + needles[300].size()}));
}

TEST(RegexPrefilterTest, TeddyRefusalsAndMinimumLength) {
  // An empty needle or a set of 129 is refused whatever the processor, so both checks can stand
  // before the skip below.
  EXPECT_FALSE(prefilter::Teddy::new_from_byte_strings(std::vector<std::string>{"abc", ""}));
  EXPECT_FALSE(prefilter::Teddy::new_from_byte_strings(distinct_literals(129)));
  const std::optional<prefilter::Teddy> teddy =
      prefilter::Teddy::new_from_byte_strings(std::vector<std::string>{"foobar", "quux", "zz"});
  if (!teddy) GTEST_SKIP() << "no packed searcher on this processor";
  // The length of the shortest needle, "zz".
  EXPECT_EQ(teddy->minimum_len, 2u);
  const std::string haystack = "the quux and foobar";
  EXPECT_EQ(teddy->find(haystack, Span{0, haystack.size()}), (Span{4, 8}));
  // The span starts inside "quux", at its first 'u', so the occurrence at 4 must not be reported.
  EXPECT_EQ(teddy->find(haystack, Span{5, 9}), std::nullopt);
  EXPECT_EQ(teddy->prefix(haystack, Span{4, haystack.size()}), (Span{4, 8}));
  EXPECT_EQ(teddy->prefix(haystack, Span{3, haystack.size()}), std::nullopt);
  // The total has to count more than the searcher alone, hence strictly greater.
  EXPECT_GT(teddy->memory_usage(), teddy->searcher.memory_usage());
  EXPECT_EQ(teddy->debug().rfind("Teddy { searcher: ", 0), 0u);
}

TEST(GlobSetUseTest, DefaultsGiveStandardOverlappingSearch) {
  const AhoCorasick ac = build_ok(AhoCorasickBuilder(), {"a", "ab", "b"});
  EXPECT_EQ(ac.kind(), AutomatonKind::DFA);
  EXPECT_EQ(ac.match_kind(), MatchKind::Standard);
  // All three matches are reported although they overlap. They come in order of their ends, and of
  // the two that end at 2 the longer comes first.
  EXPECT_EQ(show(overlapping(ac, Input("ab"))), "p0@0..1 p1@0..2 p2@1..2 ");
  // The default start kind is unanchored only, so an anchored search is refused with an error
  // instead of giving an empty result.
  Result<FindOverlappingIter> anchored =
      ac.try_find_overlapping_iter(Input("ab").anchored(Anchored::Yes));
  ASSERT_FALSE(anchored.ok());
  EXPECT_EQ(anchored.error().kind(), MatchErrorKind::InvalidInputAnchored);
}

TEST(AnchoredSearchTest, StandardAnchoredFindIgnoresLaterStarts) {
  for (AutomatonKind kind : {AutomatonKind::NoncontiguousNFA, AutomatonKind::ContiguousNFA,
                             AutomatonKind::DFA}) {
    AhoCorasickBuilder builder;
    builder.kind(kind).start_kind(StartKind::Both);
    const AhoCorasick ac = build_ok(builder, {"b", "abc"});
    // Unanchored, the standard search would report "b" at 1..2, since it ends first. Anchored,
    // that match starts too late, and the search must go on to "abc", pattern 1 at 0..3.
    const FindResult r = ac.try_find(Input("abc").anchored(Anchored::Yes));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), (Match{1, 0, 3})) << automaton_kind_name(kind);
  }
}

TEST(AnchoredSearchTest, DfaStartKindRefusalsAndNfasNeverRefuse) {
  const std::vector<std::string> patterns = {"ab"};
  dfa::Builder unanchored;
  // A DFA built for one start kind must refuse the other mode with an error; the two halves of
  // this test try each direction.
  BuildResult<dfa::DFA> dfa = unanchored.start_kind(StartKind::Unanchored).build(patterns);
  ASSERT_TRUE(dfa.ok());
  FindResult r = find_fwd_ac_dfa(dfa.value(), Input("ab").anchored(Anchored::Yes));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), MatchErrorKind::InvalidInputAnchored);

  dfa::Builder anchored;
  dfa = anchored.start_kind(StartKind::Anchored).build(patterns);
  ASSERT_TRUE(dfa.ok());
  r = find_fwd_ac_dfa(dfa.value(), Input("ab"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), MatchErrorKind::InvalidInputUnanchored);
  // The mode is supported here, so the search succeeds and finds nothing: "ab" occurs only at 1,
  // not at the start. No match and a refusal are different outcomes.
  r = find_fwd_ac_dfa(dfa.value(), Input("xab").anchored(Anchored::Yes));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), std::nullopt);

  // No start kind is set for the NFAs, and both forms must still give a start state for either
  // mode.
  BuildResult<noncontiguous::NFA> nfa = noncontiguous::Builder().build(patterns);
  ASSERT_TRUE(nfa.ok());
  for (Anchored mode : {Anchored::No, Anchored::Yes}) {
    EXPECT_TRUE(nfa.value().start_state(mode).ok());
    BuildResult<contiguous::NFA> cnfa =
        contiguous::Builder().build_from_noncontiguous(nfa.value());
    ASSERT_TRUE(cnfa.ok());
    EXPECT_TRUE(cnfa.value().start_state(mode).ok());
  }
}

// With an empty pattern the start state matches, yet the states below it
// still fall back to it; the leftmost search must keep its leftmost match.
TEST(LeftmostTest, EmptyPatternMatchIsNotTradedForALaterOne) {
  struct Row {
    MatchKind kind;
    std::vector<std::string> patterns;
    std::string haystack;
    Match want;
  };
  // In "aab" the empty pattern matches at 0 and must not be replaced by "ab" at 1. In "abb" the
  // search may not settle for the empty match, because "ab" also starts at 0 and is listed first.
  // In "ab" the attempt at "abc" runs out and "b" at 1 is too late, so the empty match stays; in
  // "abc" the longest match at 0 wins.
  const std::vector<Row> rows = {
      {MatchKind::LeftmostFirst, {"ab", ""}, "aab", {1, 0, 0}},
      {MatchKind::LeftmostFirst, {"ab", ""}, "abb", {0, 0, 2}},
      {MatchKind::LeftmostLongest, {"", "b", "abc"}, "ab", {0, 0, 0}},
      {MatchKind::LeftmostLongest, {"", "b", "abc"}, "abc", {2, 0, 3}},
  };
  for (const Row& row : rows) {
    for (AutomatonKind kind : {AutomatonKind::NoncontiguousNFA, AutomatonKind::ContiguousNFA,
                               AutomatonKind::DFA}) {
      AhoCorasickBuilder builder;
      builder.match_kind(row.kind).kind(kind);
      const AhoCorasick ac = build_ok(builder, row.patterns);
      const FindResult r = ac.try_find(Input(row.haystack));
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.value(), row.want) << row.haystack << " " << automaton_kind_name(kind);
    }
  }
}

TEST(DifferentialTest, EveryKindAgainstBruteForce) {
  // The fixed seed makes each run try the same cases, so a failure can be repeated.
  std::mt19937 rng(777);
  const MatchKind match_kinds[] = {MatchKind::Standard, MatchKind::LeftmostFirst,
                                   MatchKind::LeftmostLongest};
  const AutomatonKind kinds[] = {AutomatonKind::NoncontiguousNFA, AutomatonKind::ContiguousNFA,
                                 AutomatonKind::DFA};
  for (int round = 0; round < 800; ++round) {
    const testing::RandomCase c = testing::random_case(rng, 7, 24);
    for (MatchKind match_kind : match_kinds) {
      for (bool with_prefilter : {false, true}) {
        for (AutomatonKind kind : kinds) {
          AhoCorasickBuilder builder;
          // Both start kinds, so that one matcher, the DFA included, can serve the anchored and
          // the unanchored search below.
          builder.match_kind(match_kind).prefilter(with_prefilter).kind(kind).start_kind(
              StartKind::Both);
          const AhoCorasick ac = build_ok(builder, c.patterns);
          for (Anchored mode : {Anchored::No, Anchored::Yes}) {
            // Made anew for each mode, because the earliest flag set further down would otherwise
            // carry over into the next comparison with brute force.
            Input input(c.haystack);
            input.span(c.start, c.end).anchored(mode);
            SCOPED_TRACE(c.describe() + " " + std::string(match_kind_name(match_kind)) +
                         " " + std::string(automaton_kind_name(kind)) +
                         (mode == Anchored::Yes ? " anchored" : "") +
                         (with_prefilter ? " prefilter" : ""));
            const FindResult got = ac.try_find(input);
            ASSERT_TRUE(got.ok());
            // Comparing the printed forms makes a failure show the matches themselves.
            EXPECT_EQ(show(got.value()), show(brute_find(c.patterns, match_kind, input)));
            // Computed for every match kind, not just the standard one, since the earliest check
            // below needs the full list of real matches.
            const std::vector<Match> all = brute_overlapping(c.patterns, input);
            if (match_kind == MatchKind::Standard) {
              EXPECT_EQ(show(overlapping(ac, input)), show(all));
            }
            // Stopping at the first match state still finds a real match,
            // and finds one exactly when there is one.
            input.earliest(true);
            const FindResult early = ac.try_find(input);
            ASSERT_TRUE(early.ok());
            EXPECT_EQ(early.value().has_value(), !all.empty());
            if (early.value()) {
              // Which match an earliest search stops at depends on the match kind and need not be
              // the one found above, so only membership in the full list is required.
              EXPECT_NE(std::find(all.begin(), all.end(), *early.value()), all.end())
                  << show(early.value());
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zk::literal::aho_corasick
