// Matcher builds: the automatic kind choice and its thresholds, anchored and
// leftmost edge cases, and every automaton kind against brute force.
#include "literal/aho_corasick/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "literal/aho_corasick/automaton/testing/reference_automaton.h"
#include "literal/aho_corasick/testing/patterns.h"

namespace zk::literal::aho_corasick {
namespace {

using testing::brute_find;
using testing::build_ok;
using testing::distinct_literals;
using testing::brute_overlapping;
using testing::show;


// Drains the overlapping iterator into a list, in the order the matches are reported. ASSERT
// macros need a void function, so a refused search is recorded with EXPECT and then yields an
// empty list instead of reading a value that is not there.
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
  // The rows sit on both sides of the limit, 100 against 101, and show that Both rules the DFA out
  // even for one pattern, while Anchored does not.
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
    // Checking the count ties each row to its threshold: if patterns had been lost on the way, the
    // 101 row could pass or fail for the wrong reason.
    EXPECT_EQ(ac.patterns_len(), row.patterns);
  }
}

TEST(ChooseAutomatonKindTest, DemandedKindsAreKept) {
  for (AutomatonKind kind : {AutomatonKind::NoncontiguousNFA, AutomatonKind::ContiguousNFA,
                             AutomatonKind::DFA}) {
    AhoCorasickBuilder builder;
    // Start kind Both would keep the automatic choice away from a DFA, so the DFA round shows that
    // a demand overrides that rule.
    builder.kind(kind).start_kind(StartKind::Both);
    const AhoCorasick ac = build_ok(builder, {"abc", "bcd"});
    EXPECT_EQ(ac.kind(), kind);
    EXPECT_GT(ac.memory_usage(), 0u);
    // rfind with position 0 can match only at the front, so this is a starts-with test.
    EXPECT_EQ(ac.debug().rfind("AhoCorasick(", 0), 0u);
  }
}

TEST(GlobSetUseTest, DefaultsGiveStandardOverlappingSearch) {
  const AhoCorasick ac = build_ok(AhoCorasickBuilder(), {"a", "ab", "b"});
  EXPECT_EQ(ac.kind(), AutomatonKind::DFA);
  EXPECT_EQ(ac.match_kind(), MatchKind::Standard);
  // Matches come in order of their end: "a" ends at 1, then "ab" and "b" both end at 2, where the
  // longer one is reported first.
  EXPECT_EQ(show(overlapping(ac, Input("ab"))), "p0@0..1 p1@0..2 p2@1..2 ");
  // The default start kind is Unanchored, so the DFA chosen for these three patterns has to refuse
  // an anchored search with an error, not with an empty result.
  Result<FindOverlappingIter> anchored =
      ac.try_find_overlapping_iter(Input("ab").anchored(Anchored::Yes));
  ASSERT_FALSE(anchored.ok());
  EXPECT_EQ(anchored.error().kind(), MatchErrorKind::InvalidInputAnchored);
}

// Unanchored, Standard semantics would stop at "b" in 1..2, before "abc" ends at 3. Anchored at 0,
// the match of "b" starts too late to count, so the walk must go on to pattern 1 at 0..3.
TEST(AnchoredSearchTest, StandardAnchoredFindIgnoresLaterStarts) {
  for (AutomatonKind kind : {AutomatonKind::NoncontiguousNFA, AutomatonKind::ContiguousNFA,
                             AutomatonKind::DFA}) {
    AhoCorasickBuilder builder;
    builder.kind(kind).start_kind(StartKind::Both);
    const AhoCorasick ac = build_ok(builder, {"b", "abc"});
    const FindResult r = ac.try_find(Input("abc").anchored(Anchored::Yes));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), (Match{1, 0, 3})) << automaton_kind_name(kind);
  }
}

// A DFA built for a single start kind refuses the other mode with an error naming the mode that
// was asked for. The NFAs hold a start state for either mode, so their start_state succeeds for
// both without any start kind option.
TEST(AnchoredSearchTest, DfaStartKindRefusalsAndNfasNeverRefuse) {
  const std::vector<std::string> patterns = {"ab"};
  dfa::Builder unanchored;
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
  // A mode the DFA supports is no error when nothing matches: "ab" occurs at 1..3 but not at the
  // anchor 0, so the result is ok and holds no match.
  r = find_fwd_ac_dfa(dfa.value(), Input("xab").anchored(Anchored::Yes));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), std::nullopt);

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
  // In "aab" the pattern "ab" fails at 0, so the empty pattern wins there with 0..0, although "ab"
  // occurs later at 1..3. In "abb" both match at 0 and the earlier pattern wins. Under
  // leftmost-longest, "ab" leaves only the empty match at 0, since "b" starts at 1, while "abc"
  // extends the match to 0..3.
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

// The automatic choice (absent) and every demanded kind.
const std::optional<AutomatonKind> kEveryKind[] = {std::nullopt, AutomatonKind::NoncontiguousNFA,
                                                   AutomatonKind::ContiguousNFA,
                                                   AutomatonKind::DFA};

// Names the absent kind too, so that a failure trace tells the automatic choice apart from a
// demand for the same automaton.
std::string kind_label(std::optional<AutomatonKind> kind) {
  return kind ? std::string(automaton_kind_name(*kind)) : "automatic";
}

TEST(SearchEdgeTest, SpansEarliestAndEmptyPatternsThroughEveryKind) {
  // want_find and want_overlapping hold the text that show gives. For leftmost rows
  // want_overlapping stays empty and is not compared; for Standard rows an empty text means that
  // no match may be reported.
  struct Row {
    const char* name;
    MatchKind match_kind;
    std::vector<std::string> patterns;
    std::string haystack;
    std::uint64_t start, end;
    bool earliest;
    std::string want_find;
    std::string want_overlapping;  // Standard only
  };
  // A start past the end, as in 2..1, gives no match even for the empty pattern, whereas the empty
  // span 2..2 gives one. For "abcd" and "bc" on "abcd", Standard stops at 3 with "bc". In "xabcd",
  // leftmost-longest sees "ab" end at 3 but goes on to "abcd" at 5, unless earliest makes it stop
  // at 3.
  const std::vector<Row> rows = {
      {"span already done", MatchKind::Standard, {"a", ""}, "aaa", 2, 1, false, "none", ""},
      {"span already done, leftmost", MatchKind::LeftmostFirst, {"a", ""}, "aaa", 3, 2, false,
       "none", ""},
      {"empty span reads no byte", MatchKind::Standard, {"a"}, "aaa", 1, 1, false, "none", ""},
      {"empty pattern at an empty span", MatchKind::Standard, {"a", ""}, "aaa", 2, 2, false,
       "p1@2..2", "p1@2..2 "},
      {"empty pattern at an empty span, leftmost", MatchKind::LeftmostLongest, {"a", ""}, "aaa",
       2, 2, false, "p1@2..2", ""},
      {"empty pattern everywhere", MatchKind::Standard, {"", "ab"}, "abc", 0, 3, false, "p0@0..0",
       "p0@0..0 p0@1..1 p1@0..2 p0@2..2 p0@3..3 "},
      {"standard stops at the first match state", MatchKind::Standard, {"abcd", "bc"}, "abcd", 0,
       4, false, "p1@1..3", "p1@1..3 p0@0..4 "},
      {"leftmost-longest goes on", MatchKind::LeftmostLongest, {"abcd", "ab"}, "xabcd", 0, 5,
       false, "p0@1..5", ""},
      {"earliest stops", MatchKind::LeftmostLongest, {"abcd", "ab"}, "xabcd", 0, 5, true,
       "p1@1..3", ""},
      {"leftmost-first prefers the earlier pattern", MatchKind::LeftmostFirst, {"ab", "abcd"},
       "abcd", 0, 4, false, "p0@0..2", ""},
      {"earliest ignores priority", MatchKind::LeftmostFirst, {"abcd", "bc"}, "abcd", 0, 4, true,
       "p1@1..3", ""},
  };
  for (const Row& row : rows) {
    for (std::optional<AutomatonKind> kind : kEveryKind) {
      // Each row runs with the prefilter option off and on, as skipping ahead must not change an
      // answer, above all for spans that are empty or start inside the haystack.
      for (bool with_prefilter : {false, true}) {
        AhoCorasickBuilder builder;
        builder.match_kind(row.match_kind).kind(kind).prefilter(with_prefilter);
        const AhoCorasick ac = build_ok(builder, row.patterns);
        Input input(row.haystack);
        input.span(row.start, row.end).earliest(row.earliest);
        SCOPED_TRACE(std::string(row.name) + " " + kind_label(kind) +
                     (with_prefilter ? " prefilter" : ""));
        const FindResult got = ac.try_find(input);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(show(got.value()), row.want_find);
        if (row.match_kind == MatchKind::Standard) {
          EXPECT_EQ(show(overlapping(ac, input)), row.want_overlapping);
        }
      }
    }
  }
}

// The build itself succeeds for leftmost kinds; the refusal comes when the overlapping search is
// requested. The error text has to name the match kind in use, whichever automaton lies
// underneath.
TEST(SearchEdgeTest, OverlappingNeedsStandardSemanticsOnEveryKind) {
  for (MatchKind match_kind : {MatchKind::LeftmostFirst, MatchKind::LeftmostLongest}) {
    for (std::optional<AutomatonKind> kind : kEveryKind) {
      AhoCorasickBuilder builder;
      builder.match_kind(match_kind).kind(kind);
      const AhoCorasick ac = build_ok(builder, {"a", "ab"});
      const Result<FindOverlappingIter> it = ac.try_find_overlapping_iter(Input("ab"));
      ASSERT_FALSE(it.ok()) << kind_label(kind);
      EXPECT_EQ(it.error().debug(), "MatchError(UnsupportedOverlapping { got: " +
                                        std::string(match_kind_name(match_kind)) + " })");
    }
  }
}

TEST(SearchEdgeTest, AnchoredOverlappingReportsOnlyMatchesAtTheSpanStart) {
  for (std::optional<AutomatonKind> kind : kEveryKind) {
    AhoCorasickBuilder builder;
    builder.kind(kind).start_kind(StartKind::Both);
    const AhoCorasick ac = build_ok(builder, {"b", "abc", "", "ab", "c"});
    // The anchor is the span start 1, not offset 0. The empty pattern, "ab" and "abc" match there
    // and are listed by their ends 1, 3 and 4. "b" at 2..3, "c" at 3..4 and the empty matches at
    // 2, 3 and 4 start later and must be missing.
    Input input("xabc");
    input.span(1, 4).anchored(Anchored::Yes);
    EXPECT_EQ(show(overlapping(ac, input)), "p2@1..1 p3@1..3 p1@1..4 ") << kind_label(kind);
  }
}

// The prefilter adds its own bytes to the automaton's; without one it counts
// nothing, in memory_usage and in the dump alike.
TEST(MemoryUsageTest, PrefilterCountsOnlyWhenPresent) {
  const std::vector<std::string> patterns = {"sherlock", "holmes", "watson"};
  for (AutomatonKind kind : {AutomatonKind::NoncontiguousNFA, AutomatonKind::ContiguousNFA,
                             AutomatonKind::DFA}) {
    AhoCorasickBuilder with;
    with.kind(kind);
    // Copying the builder carries the demanded kind over, so the two matchers differ in the
    // prefilter option alone and their sizes can be compared exactly.
    AhoCorasickBuilder without = with;
    without.prefilter(false);
    const AhoCorasick a = build_ok(with, patterns);
    const AhoCorasick b = build_ok(without, patterns);
    ASSERT_NE(a.automaton().prefilter(), nullptr) << automaton_kind_name(kind);
    ASSERT_EQ(b.automaton().prefilter(), nullptr) << automaton_kind_name(kind);
    EXPECT_EQ(a.memory_usage(), b.memory_usage() + a.automaton().prefilter()->memory_usage())
        << automaton_kind_name(kind);
    EXPECT_EQ(a.memory_usage(), a.automaton().memory_usage());
    // The closing newline makes the number match as a whole: without it, a size of 12 would also
    // be found in a dump that says 123.
    EXPECT_NE(b.debug().find("memory usage: " + std::to_string(b.memory_usage()) + "\n"),
              std::string::npos)
        << b.debug();
  }
}

// Longer haystacks and more first bytes than the small cases: the real
// prefilters (start bytes, rare bytes, packed searchers) skip through long
// stretches, and the walks come back to their start states often.
TEST(DifferentialTest, LongHaystacksThroughTheRealPrefilters) {
  // The fixed seed repeats the same generator sequence in every run, so a failing round can be
  // reproduced.
  std::mt19937 rng(4242);
  for (int round = 0; round < 150; ++round) {
    testing::RandomCase c = testing::random_case(rng, 12, 400, 6, 9);
    // An empty pattern leaves an automaton without prefilter: mostly none.
    if (round % 4 != 0) std::erase(c.patterns, std::string());
    for (MatchKind match_kind :
         {MatchKind::Standard, MatchKind::LeftmostFirst, MatchKind::LeftmostLongest}) {
      for (std::optional<AutomatonKind> kind : kEveryKind) {
        AhoCorasickBuilder builder;
        builder.match_kind(match_kind).kind(kind);
        // The builder and the brute force get the same list after the erase, so pattern IDs, which
        // are positions in it, still mean the same on both sides.
        const AhoCorasick ac = build_ok(builder, c.patterns);
        Input input(c.haystack);
        input.span(c.start, c.end);
        SCOPED_TRACE(c.describe() + " " + std::string(match_kind_name(match_kind)) + " " +
                     kind_label(kind));
        const FindResult got = ac.try_find(input);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(show(got.value()), show(brute_find(c.patterns, match_kind, input)));
        if (match_kind == MatchKind::Standard) {
          EXPECT_EQ(show(overlapping(ac, input)), show(brute_overlapping(c.patterns, input)));
        }
      }
    }
  }
}

TEST(DifferentialTest, EveryKindAgainstBruteForce) {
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
          // Start kind Both lets a single build serve the anchored and the unanchored search
          // below; a DFA of one start kind would refuse one of them.
          builder.match_kind(match_kind).prefilter(with_prefilter).kind(kind).start_kind(
              StartKind::Both);
          const AhoCorasick ac = build_ok(builder, c.patterns);
          for (Anchored mode : {Anchored::No, Anchored::Yes}) {
            Input input(c.haystack);
            input.span(c.start, c.end).anchored(mode);
            SCOPED_TRACE(c.describe() + " " + std::string(match_kind_name(match_kind)) +
                         " " + std::string(automaton_kind_name(kind)) +
                         (mode == Anchored::Yes ? " anchored" : "") +
                         (with_prefilter ? " prefilter" : ""));
            const FindResult got = ac.try_find(input);
            ASSERT_TRUE(got.ok());
            EXPECT_EQ(show(got.value()), show(brute_find(c.patterns, match_kind, input)));
            // Computed before earliest is set, and for leftmost kinds too, because the check at
            // the end of the loop needs the full set of real matches whatever the match kind.
            const std::vector<Match> all = brute_overlapping(c.patterns, input);
            if (match_kind == MatchKind::Standard) {
              EXPECT_EQ(show(overlapping(ac, input)), show(all));
            }
            // Stopping at the first match state still finds a real match,
            // and finds one exactly when there is one.
            input.earliest(true);
            // The exact match is left open here, since stopping early may pick another one than
            // the full search: with leftmost-first "abcd" and "bc" on "abcd", it gives "bc" at
            // 1..3 instead of 0..4. The result only has to be a member of the full set, and absent
            // when that set is empty.
            const FindResult early = ac.try_find(input);
            ASSERT_TRUE(early.ok());
            EXPECT_EQ(early.value().has_value(), !all.empty());
            if (early.value()) {
              EXPECT_NE(std::find(all.begin(), all.end(), *early.value()), all.end())
                  << show(early.value());
            }
          }
        }
      }
    }
  }
}

// Under ASCII case insensitivity every automaton kind answers what the
// brute force answers over the lowered patterns and the lowered haystack
// (lowering keeps every offset), whatever the case of either side.
TEST(DifferentialTest, AsciiCaseInsensitiveAgainstLoweredBruteForce) {
  std::mt19937 rng(5757);
  // Shifts a byte to upper case without testing it, so the text passed in must consist of
  // lowercase letters.
  auto mix_case = [&](std::string& text) {
    for (char& c : text) {
      if (rng() % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
    }
  };
  // Takes its text by value, so the caller's mixed-case string stays as it is for the matcher
  // under test.
  auto lowered = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  const MatchKind match_kinds[] = {MatchKind::Standard, MatchKind::LeftmostFirst,
                                   MatchKind::LeftmostLongest};
  const AutomatonKind kinds[] = {AutomatonKind::NoncontiguousNFA, AutomatonKind::ContiguousNFA,
                                 AutomatonKind::DFA};
  for (int round = 0; round < 600; ++round) {
    testing::RandomCase c = testing::random_case(rng, 7, 24);
    // Patterns and haystack are mixed independently, so their cases often differ. Two patterns
    // such as "Ab" and "aB" can also become equal once folded, and the match must then still carry
    // the right pattern ID.
    for (std::string& pattern : c.patterns) mix_case(pattern);
    mix_case(c.haystack);
    std::vector<std::string> lowered_patterns;
    // The order is kept because a position in this list is the pattern ID that the brute force
    // reports.
    for (const std::string& pattern : c.patterns) lowered_patterns.push_back(lowered(pattern));
    const std::string lowered_haystack = lowered(c.haystack);
    for (MatchKind match_kind : match_kinds) {
      for (AutomatonKind kind : kinds) {
        AhoCorasickBuilder builder;
        // The prefilter asked for is not built: its bytes would be of one case.
        builder.match_kind(match_kind).prefilter(true).ascii_case_insensitive(true).kind(kind).start_kind(
            StartKind::Both);
        const AhoCorasick ac = build_ok(builder, c.patterns);
        for (Anchored mode : {Anchored::No, Anchored::Yes}) {
          Input input(c.haystack);
          input.span(c.start, c.end).anchored(mode);
          // The span and the mode are repeated unchanged: lowering replaces bytes one for one, so
          // both inputs cover the same offsets.
          Input lowered_input(lowered_haystack);
          lowered_input.span(c.start, c.end).anchored(mode);
          SCOPED_TRACE(c.describe() + " " + std::string(match_kind_name(match_kind)) + " " +
                       std::string(automaton_kind_name(kind)) + (mode == Anchored::Yes ? " anchored" : ""));
          const FindResult got = ac.try_find(input);
          ASSERT_TRUE(got.ok());
          EXPECT_EQ(show(got.value()), show(brute_find(lowered_patterns, match_kind, lowered_input)));
          if (match_kind == MatchKind::Standard) {
            EXPECT_EQ(show(overlapping(ac, input)), show(brute_overlapping(lowered_patterns, lowered_input)));
          }
        }
      }
    }
  }
}

// Bytes that are not ASCII letters keep their one meaning.
TEST(AsciiCaseInsensitiveTest, OnlyLettersFold) {
  AhoCorasickBuilder builder;
  builder.match_kind(MatchKind::LeftmostFirst).ascii_case_insensitive(true).kind(AutomatonKind::ContiguousNFA);
  const AhoCorasick ac = build_ok(builder, {"k@1", "\xE2\x84\xAA[", "zZ"});
  struct Row {
    const char* haystack;
    const char* want;
  };
  // The failing rows differ from a pattern in one byte by 0x20, the distance between the two cases
  // of a letter: '`' for '@', '{' for '[', and 0xC2 for 0xE2. Folding by that bit without checking
  // for a letter would match them. "xK@1" and "-Zz" show that real letters do fold, in either
  // direction.
  const Row rows[] = {
      {"xK@1", "p0@1..4"},  {"k`1", "none"},  {"\xE2\x84\xAA[", "p1@0..4"},
      {"\xE2\x84\xAA{", "none"}, {"\xC2\x84\xAA[", "none"}, {"-Zz", "p2@1..3"},
  };
  for (const Row& row : rows) {
    const FindResult got = ac.try_find(Input(row.haystack));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(show(got.value()), row.want) << row.haystack;
  }
}

}  // namespace
}  // namespace zk::literal::aho_corasick
