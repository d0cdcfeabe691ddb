// The UTF-8 split retry over a test engine that matches only the empty
// string: each search reports the empty match at the span start (forward),
// at the span end (reverse) or at successive positions (overlapping), and
// counts its calls, so the tests see both the answer and how many searches
// the retry made.
#include "regex/util/utf8_retry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zk::regex::util {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Fallible = platform::Result<std::optional<MatchEnd>, MatchError>;

const PatternID P0 = PatternID::must(0);

// Records the span of each search before answering, so exhausted searches are logged too. An empty
// span such as {3, 3} still gives a match.
struct EmptyEngine {
  std::vector<SearchSpan> searched;

  std::optional<MatchEnd> forward(const SearchInput& input) {
    searched.push_back(input.span());
    if (input.is_exhausted()) return std::nullopt;
    return MatchEnd{P0, input.start()};
  }
  std::optional<MatchEnd> reverse(const SearchInput& input) {
    searched.push_back(input.span());
    if (input.is_exhausted()) return std::nullopt;
    return MatchEnd{P0, input.end()};
  }
};

// Returns an optional so that it compares directly with a search result; `*at(1)` gives the plain
// match that the retry takes as its first one.
std::optional<MatchEnd> at(std::size_t offset) { return MatchEnd{P0, offset}; }

// The three bytes encode one code point, so only offsets 0 and 3 are boundaries. The match at 1 is
// rejected, the search of {2, 3} gives 2, also rejected, and the search of {3, 3} gives 3.
TEST(Utf8Retry, ForwardSkipsEmptyMatchesInsideACodePoint) {
  const Bytes h{0xE2, 0x82, 0xAC};
  EmptyEngine engine;
  SearchInput input(h);
  input.set_span({1, 3});
  auto first = engine.forward(input);
  ASSERT_EQ(first, at(1));
  auto result = retry_utf8_split_fwd(input, *first, first->offset,
                                     [&](const SearchInput& in) { return engine.forward(in); });
  EXPECT_EQ(result, at(3));
  // The first span comes from the test's own call; the retry made the other two.
  EXPECT_EQ(engine.searched, (std::vector<SearchSpan>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(Utf8Retry, AnchoredDecidesOnTheFirstMatchAlone) {
  const Bytes h{0xE2, 0x82, 0xAC};
  for (AnchoredMode mode : {AnchoredMode::yes(), AnchoredMode::pattern(P0)}) {
    EmptyEngine engine;
    SearchInput input(h);
    input.set_span({1, 3});
    input.set_anchored(mode);
    // A named lambda is passed as an lvalue to all three calls, so one engine records whatever
    // searches they make.
    auto search = [&](const SearchInput& in) { return engine.forward(in); };
    EXPECT_EQ(retry_utf8_split_fwd(input, *at(1), 1, search), std::nullopt) << mode.debug();
    // Offset 3 is the end of the haystack and a boundary, so the first match is returned as it is,
    // although it lies at the far end from the anchored start.
    EXPECT_EQ(retry_utf8_split_fwd(input, *at(3), 3, search), at(3)) << mode.debug();
    EXPECT_EQ(retry_utf8_split_rev(input, *at(2), 2, search), std::nullopt) << mode.debug();
    EXPECT_TRUE(engine.searched.empty()) << "no new search for an anchored input";
  }
}

// Offset 1 lies between the one-byte 0x41 and the lead byte 0xE2, so the loop condition fails at
// once and the given match comes back.
TEST(Utf8Retry, ForwardBoundaryFirstMatchIsFinal) {
  const Bytes h{0x41, 0xE2, 0x82, 0xAC};
  EmptyEngine engine;
  const SearchInput input(h);
  auto result =
      retry_utf8_split_fwd(input, *at(1), 1, [&](const SearchInput& in) { return engine.forward(in); });
  EXPECT_EQ(result, at(1));
  EXPECT_TRUE(engine.searched.empty());
}

TEST(Utf8Retry, ForwardRunsOutOfSpan) {
  // The span ends inside the code point: no boundary is reachable.
  const Bytes h{0xE2, 0x82, 0xAC};
  EmptyEngine engine;
  SearchInput input(h);
  input.set_span({1, 2});
  auto result =
      retry_utf8_split_fwd(input, *at(1), 1, [&](const SearchInput& in) { return engine.forward(in); });
  EXPECT_EQ(result, std::nullopt);
  // The start moves from 1 to 2 and the search reports 2, still inside the code point. Start and
  // end are now equal, so the shrink step refuses and the retry ends after one search.
  EXPECT_EQ(engine.searched, (std::vector<SearchSpan>{{2, 2}}));
}

TEST(Utf8Retry, ReverseSkipsEmptyMatchesInsideACodePoint) {
  const Bytes h{0xE2, 0x82, 0xAC};
  EmptyEngine engine;
  SearchInput input(h);
  input.set_span({0, 2});
  auto first = engine.reverse(input);
  ASSERT_EQ(first, at(2));
  auto result = retry_utf8_split_rev(input, *first, first->offset,
                                     [&](const SearchInput& in) { return engine.reverse(in); });
  // Going backwards, 2 is rejected, the end moves to 1 and that match is rejected too, then the
  // end moves to 0, which is a boundary.
  EXPECT_EQ(result, at(0));
  EXPECT_EQ(engine.searched, (std::vector<SearchSpan>{{0, 2}, {0, 1}, {0, 0}}));
}

TEST(Utf8Retry, ReverseAtZeroEndsWithoutSearching) {
  // A leading continuation byte makes even offset 0 no boundary, so the retry has to shrink; the
  // check for an end of 0 stops it before the subtraction would wrap.
  const Bytes h{0x82, 0x41};
  EmptyEngine engine;
  SearchInput input(h);
  input.set_span({0, 0});
  auto result =
      retry_utf8_split_rev(input, *at(0), 0, [&](const SearchInput& in) { return engine.reverse(in); });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_TRUE(engine.searched.empty());
}

TEST(Utf8Retry, ErrorsPassThroughAndEndTheRetry) {
  const Bytes h{0xE2, 0x82, 0xAC};
  int calls = 0;
  // The explicit return type makes the retry use the `Result` form of `RetryResult`, the one whose
  // searches can fail.
  auto failing = [&](const SearchInput& in) -> Fallible {
    ++calls;
    return platform::make_err(MatchError::gave_up(in.start()));
  };
  SearchInput input(h);
  input.set_span({1, 3});
  Fallible fwd = retry_utf8_split_fwd(input, *at(1), 1, failing);
  ASSERT_FALSE(fwd.ok());
  // Offset 2 shows that the span start had already moved on from 1 when the search ran.
  EXPECT_EQ(fwd.error().display(), "gave up searching at offset 2");
  EXPECT_EQ(calls, 1);
  Fallible rev = retry_utf8_split_rev(input, *at(2), 2, failing);
  ASSERT_FALSE(rev.ok());
  // The count runs on from the forward retry, so 2 means the reverse one also stopped after a
  // single failing search.
  EXPECT_EQ(calls, 2);
  // A fallible search that succeeds gives its match through the same type.
  EmptyEngine engine;
  Fallible ok = retry_utf8_split_fwd(input, *at(1), 1, [&](const SearchInput& in) -> Fallible {
    return engine.forward(in);
  });
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), at(3));
}

TEST(Utf8Retry, TheLastAttemptWinsWhateverItsPattern) {
  const Bytes h{0xE2, 0x82, 0xAC, 0x41};
  SearchInput input(h);
  // The pattern ID equals the span start, so the result tells which attempt produced it. The
  // attempt at 2 is rejected and the one at 3 stands; its pattern 3 replaces the P0 of the first
  // match.
  auto search = [&](const SearchInput& in) -> std::optional<MatchEnd> {
    return MatchEnd{PatternID::must(in.start()), in.start()};
  };
  EXPECT_EQ(retry_utf8_split_fwd(input, MatchEnd{P0, 1}, 1, search), (MatchEnd{PatternID::must(3), 3}));
}

// The resumable state of the test engine's overlapping search: the latest
// match and the next position to report an empty match at.
struct OverlappingState {
  std::optional<MatchEnd> match;
  std::size_t next = 0;
  int searches = 0;

  std::optional<MatchEnd> get_match() const { return match; }
  void set_match(std::optional<MatchEnd> m) { match = m; }
};

// Reports `next` up to and including the span end, then clears the match. `next` stays past the
// end, so further calls keep giving no match. The span start and the anchored mode play no part
// here.
platform::Result<void, MatchError> overlapping_empty(const SearchInput& input, OverlappingState& state) {
  ++state.searches;
  if (state.next > input.end()) {
    state.match = std::nullopt;
  } else {
    state.match = MatchEnd{P0, state.next};
    ++state.next;
  }
  return {};
}

TEST(Utf8Retry, OverlappingResumesUntilABoundary) {
  const Bytes h{0x41, 0xE2, 0x82, 0xAC};
  const SearchInput input(h);
  OverlappingState state;
  // As if an earlier search had reported 2, inside the code point at 1 to 4. The first resume
  // gives 3, also inside, and the second gives 4, the end of the haystack.
  state.match = MatchEnd{P0, 2};
  state.next = 3;
  ASSERT_TRUE(retry_utf8_split_overlapping(input, state, overlapping_empty).ok());
  EXPECT_EQ(state.match, at(4));
  EXPECT_EQ(state.searches, 2);
}

TEST(Utf8Retry, OverlappingWithoutMatchOrAtBoundaryDoesNothing) {
  const Bytes h{0x41, 0xE2, 0x82, 0xAC};
  const SearchInput input(h);
  OverlappingState none;
  ASSERT_TRUE(retry_utf8_split_overlapping(input, none, overlapping_empty).ok());
  EXPECT_EQ(none.searches, 0);
  // `next` is 0 here, so a needless search would replace the match at 1 with one at 0 and the
  // check below would notice.
  OverlappingState boundary;
  boundary.match = at(1);
  ASSERT_TRUE(retry_utf8_split_overlapping(input, boundary, overlapping_empty).ok());
  EXPECT_EQ(boundary.match, at(1));
  EXPECT_EQ(boundary.searches, 0);
}

TEST(Utf8Retry, OverlappingAnchoredResumesPastASplitMatch) {
  // The anchored search goes on from the split match at 1 to the boundary
  // at 3 instead of ending with no match.
  const Bytes h{0xE2, 0x82, 0xAC};
  SearchInput input(h);
  // With the same anchored mode, the non-overlapping retry would answer no match for offset 1
  // without searching.
  input.set_anchored(AnchoredMode::yes());
  OverlappingState state;
  state.match = at(1);
  state.next = 2;
  ASSERT_TRUE(retry_utf8_split_overlapping(input, state, overlapping_empty).ok());
  EXPECT_EQ(state.match, at(3));
  EXPECT_EQ(state.searches, 2);
}

TEST(Utf8Retry, OverlappingEndsWhenNoMatchIsLeftOrOnError) {
  const Bytes h{0xE2, 0x82, 0xAC};
  SearchInput input(h);
  // The span ends at 2, inside the code point. The first resume reports 2, which is rejected; the
  // second finds `next` at 3, beyond the end, and removes the match. That counts as success
  // without a match, not as an error.
  input.set_span({0, 2});
  OverlappingState state;
  state.match = at(1);
  state.next = 2;
  ASSERT_TRUE(retry_utf8_split_overlapping(input, state, overlapping_empty).ok());
  EXPECT_EQ(state.match, std::nullopt);
  EXPECT_EQ(state.searches, 2);

  OverlappingState failing;
  failing.match = at(1);
  // The lambda names the full `Result` type in its return because its return type is deduced and
  // must be the one the retry assigns from.
  auto result = retry_utf8_split_overlapping(input, failing, [](const SearchInput&, OverlappingState&) {
    return platform::Result<void, MatchError>(platform::make_err(MatchError::quit(0x82, 1)));
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "quit search after observing byte \\x82 at offset 1");
}

}  // namespace
}  // namespace zk::regex::util
