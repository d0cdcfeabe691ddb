// The regex engine's multi-literal prefilters: the automaton kind chosen by
// needle count, find and prefix over spans, Teddy's refusals and minimum
// length, and the callers' stop when a search reports an error it cannot.
#include "literal/prefilter/prefilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "literal/aho_corasick/testing/patterns.h"

namespace zk::literal::prefilter {
namespace {

using aho_corasick::AhoCorasickBuilder;
using aho_corasick::AutomatonKind;
using aho_corasick::BuildResult;
using aho_corasick::MatchKind;
using aho_corasick::Span;
using aho_corasick::StartKind;
using aho_corasick::testing::build_ok;
using aho_corasick::testing::distinct_literals;
namespace dfa = aho_corasick::dfa;

// The counts straddle `kMaxNeedlesForDfa`: 500 is the last that still gets a DFA and 501 the first
// that gets the contiguous NFA, so the limit is pinned as inclusive. The other settings must stay
// the same on both sides of it.
TEST(RegexPrefilterTest, AhoCorasickKindByNeedleCount) {
  for (std::size_t n : {2, 500, 501}) {
    const std::optional<AhoCorasick> pre =
        AhoCorasick::new_from_byte_strings(distinct_literals(n));
    ASSERT_TRUE(pre.has_value()) << n;
    EXPECT_EQ(pre->ac.kind(), n <= 500 ? AutomatonKind::DFA : AutomatonKind::ContiguousNFA);
    EXPECT_EQ(pre->ac.match_kind(), MatchKind::LeftmostFirst);
    EXPECT_EQ(pre->ac.start_kind(), StartKind::Both);
    EXPECT_EQ(pre->ac.automaton().prefilter(), nullptr);
  }
}

TEST(RegexPrefilterTest, AhoCorasickFindAndPrefix) {
  const std::optional<AhoCorasick> pre =
      AhoCorasick::new_from_byte_strings(std::vector<std::string>{"bcd", "b", "abcz"});
  ASSERT_TRUE(pre.has_value());
  // "abcz" begins earliest, at 1, but fails on the 'd' at 4. "bcd" and "b" both start at 2, and
  // the lower needle index wins, giving 2..5 rather than 2..3.
  EXPECT_EQ(pre->find("xabcd", Span{0, 5}), (Span{2, 5}));
  // Only "xa" lies in this span, so bytes past the span end must not complete a match.
  EXPECT_EQ(pre->find("xabcd", Span{0, 2}), std::nullopt);
  // `prefix` doesn't scan forward: no needle starts with the 'x' at 0, though one matches at 2.
  EXPECT_EQ(pre->prefix("xabcd", Span{0, 5}), std::nullopt);
  EXPECT_EQ(pre->prefix("xabcd", Span{2, 5}), (Span{2, 5}));
  EXPECT_EQ(pre->debug().rfind("AhoCorasick { ac: AhoCorasick(", 0), 0u);

  // `literal_bytes` reads just the `bytes` member, so a record may carry other fields such as
  // `exact`.
  struct Literal {
    std::vector<std::uint8_t> bytes;
    bool exact;
  };
  const std::vector<Literal> literals = {{{'f', 'o', 'o'}, true}, {{'b', 'a', 'r'}, false}};
  const std::optional<AhoCorasick> from_literals =
      AhoCorasick::new_from_literals(literals);
  ASSERT_TRUE(from_literals.has_value());
  EXPECT_EQ(from_literals->find("xxbar", Span{0, 5}), (Span{2, 5}));
}

TEST(RegexPrefilterTest, MetaLiteralsMatcher) {
  const std::vector<std::string> needles = distinct_literals(501);
  // The views point into the strings of `needles`, which must stay alive and unchanged until the
  // build is done.
  const std::vector<std::string_view> views(needles.begin(), needles.end());
  const std::optional<AhoCorasick> pre =
      build_ac_for_meta_literals(MatchKind::LeftmostFirst, views);
  ASSERT_TRUE(pre.has_value());
  EXPECT_EQ(pre->ac.kind(), AutomatonKind::ContiguousNFA);
  EXPECT_EQ(pre->find("xx" + needles[300], Span{0, 2 + needles[300].size()}),
            (Span{2, 2 + needles[300].size()}));
}

TEST(RegexPrefilterTest, TeddyRefusalsAndMinimumLength) {
  // Both refusals depend on the needles alone, so they are tested before the skip. 129 is one
  // above the limit of 128.
  EXPECT_FALSE(Teddy::new_from_byte_strings(std::vector<std::string>{"abc", ""}));
  EXPECT_FALSE(Teddy::new_from_byte_strings(distinct_literals(129)));
  const std::optional<Teddy> teddy =
      Teddy::new_from_byte_strings(std::vector<std::string>{"foobar", "quux", "zz"});
  if (!teddy) GTEST_SKIP() << "no packed searcher on this processor";
  EXPECT_EQ(teddy->minimum_len, 2u);
  const std::string haystack = "the quux and foobar";
  // "quux" is second in the list but starts at 4, before "foobar" at 13. Needle order matters just
  // between matches with the same start.
  EXPECT_EQ(teddy->find(haystack, Span{0, haystack.size()}), (Span{4, 8}));
  // The span starts one byte into "quux", so that match is out of reach even though its end lies
  // inside.
  EXPECT_EQ(teddy->find(haystack, Span{5, 9}), std::nullopt);
  // Spans shorter than the vector kernel's minimum go to Rabin-Karp; the
  // prefilter's own minimum stays the shortest needle's length.
  EXPECT_EQ(teddy->find(haystack, Span{4, 8}), (Span{4, 8}));
  EXPECT_EQ(teddy->find(haystack, Span{3, 8}), (Span{4, 8}));
  EXPECT_EQ(teddy->prefix(haystack, Span{4, haystack.size()}), (Span{4, 8}));
  EXPECT_EQ(teddy->prefix(haystack, Span{3, haystack.size()}), std::nullopt);
  // The total also counts the anchored DFA, so it must exceed the searcher's share.
  EXPECT_GT(teddy->memory_usage(), teddy->searcher.memory_usage());
  EXPECT_EQ(teddy->debug().rfind("Teddy { searcher: ", 0), 0u);
}

// Callers treat a search error as a broken invariant and stop with their
// message and the error's form; a caller can only provoke one by breaking
// the build settings it relies on.
TEST(RegexPrefilterDeathTest, SearchErrorsStopWithTheCallersMessage) {
  // No start kind is set here, and the death expected below relies on that default having no
  // anchored start.
  AhoCorasickBuilder unanchored;
  unanchored.match_kind(MatchKind::LeftmostFirst).prefilter(false);
  // Filling the wrapper directly bypasses `new_from_byte_strings`, which would have built both
  // start kinds.
  const AhoCorasick broken{build_ok(unanchored, {"ab"})};
  EXPECT_EQ(broken.find("xab", Span{0, 3}), (Span{1, 3}));
  EXPECT_DEATH(broken.prefix("xab", Span{1, 3}),
               "AhoCorasick::try_find is not expected to fail: "
               "MatchError\\(InvalidInputAnchored\\)");

  std::optional<Teddy> teddy =
      Teddy::new_from_byte_strings(std::vector<std::string>{"foo", "bar"});
  if (!teddy) GTEST_SKIP() << "no packed searcher on this processor";
  BuildResult<dfa::DFA> dfa =
      dfa::Builder().start_kind(StartKind::Unanchored).build(std::vector<std::string>{"foo"});
  ASSERT_TRUE(dfa.ok());
  // Only the DFA behind `prefix` is replaced. It has no anchored start, so the anchored search
  // reports an error even though "foo" is at the span start.
  teddy->anchored_ac = std::make_shared<const dfa::DFA>(std::move(dfa.value()));
  EXPECT_DEATH(teddy->prefix("foo", Span{0, 3}),
               "aho-corasick DFA should never fail: MatchError\\(InvalidInputAnchored\\)");
}

}  // namespace
}  // namespace zk::literal::prefilter
