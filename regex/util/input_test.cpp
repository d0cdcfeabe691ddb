// Search requests and match records: which spans a request accepts, the
// UTF-8 boundary test, and the stops a caller's mistake reaches.
#include "regex/util/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/util/match.h"

namespace zk::regex::util {
namespace {

TEST(SearchInput, Defaults) {
  SearchInput input("abcd");
  EXPECT_EQ(input.span(), (SearchSpan{0, 4}));
  EXPECT_EQ(input.anchored(), AnchoredMode::no());
  EXPECT_FALSE(input.earliest());
  EXPECT_FALSE(input.is_exhausted());
  EXPECT_EQ(input.debug(), "SearchInput { haystack: 4 bytes, span: 0..4, anchored: No, earliest: false }");
}

TEST(SearchInput, SpanAcceptance) {
  struct Case {
    SearchSpan span;
    bool exhausted;
  };
  // With the end at 4 the start may go up to 5, because the setter allows end + 1. `{4, 4}` is
  // empty but not exhausted, while `{5, 4}` is exhausted; `{0, 0}` and `{1, 0}` show the same pair
  // at end 0.
  const std::vector<Case> accepted = {
      {{0, 4}, false}, {{4, 4}, false}, {{5, 4}, true}, {{0, 0}, false}, {{1, 0}, true}, {{2, 3}, false}};
  for (const Case& c : accepted) {
    SearchInput input("abcd");
    input.set_span(c.span);
    EXPECT_EQ(input.span(), c.span) << c.span.debug();
    EXPECT_EQ(input.is_exhausted(), c.exhausted) << c.span.debug();
    EXPECT_EQ(SearchInput("abcd").with_span(c.span).span(), c.span) << c.span.debug();
  }
}

TEST(SearchInput, SettersReplaceOneField) {
  SearchInput input("abcdef");
  // Each setter checks the span made of the new offset and the other one as it stands: first 2..6,
  // then 2..5.
  input.set_start(2);
  input.set_end(5);
  EXPECT_EQ(input.span(), (SearchSpan{2, 5}));
  input.set_anchored(AnchoredMode::pattern(PatternID::must(3)));
  input.set_earliest(true);
  EXPECT_EQ(input.anchored().pattern_id(), PatternID::must(3));
  EXPECT_TRUE(input.anchored().is_anchored());
  EXPECT_TRUE(input.earliest());
  EXPECT_EQ(input.debug(),
            "SearchInput { haystack: 6 bytes, span: 2..5, anchored: Pattern(PatternID(3)), earliest: true }");
  // The copy takes the anchor mode and the earliest flag along; only its span differs.
  const SearchInput narrowed = input.with_span({3, 3});
  EXPECT_EQ(narrowed.span(), (SearchSpan{3, 3}));
  EXPECT_EQ(input.span(), (SearchSpan{2, 5})) << "with_span leaves the original alone";
  EXPECT_TRUE(narrowed.earliest());
}

TEST(SearchInputDeathTest, SpanRefusal) {
  // The end fits here, but 6 is more than 4 + 1, so the start alone causes the refusal. In the
  // next case the start is fine and the end passes the length.
  EXPECT_DEATH(SearchInput("abcd").set_span({6, 4}), "invalid span 6\\.\\.4 for haystack of length 4");
  EXPECT_DEATH(SearchInput("abcd").set_span({0, 5}), "invalid span 0\\.\\.5 for haystack of length 4");
  EXPECT_DEATH((void)SearchInput("abcd").with_span({0, 5}), "invalid span 0\\.\\.5 for haystack of length 4");
  // The start stays 0, so the span that is checked and reported is 0..7.
  EXPECT_DEATH(SearchInput("abcd").set_end(7), "invalid span 0\\.\\.7 for haystack of length 4");
  // An empty haystack still accepts start 1, the exhausted input, which makes 2 the first refused
  // start.
  EXPECT_DEATH(SearchInput("").set_start(2), "invalid span 2\\.\\.0 for haystack of length 0");
}

TEST(SearchInput, CharBoundary) {
  const std::vector<std::uint8_t> haystack{0xE2, 0x82, 0xAC, 0x41};
  const SearchInput input(haystack);
  // The haystack is the three-byte euro sign followed by `A`. Offsets 1 and 2 fall on continuation
  // bytes, 3 is the `A`, 4 is the haystack end and 5 lies beyond it.
  const std::vector<bool> expected{true, false, false, true, true, false};
  for (std::size_t at = 0; at < expected.size(); ++at) {
    EXPECT_EQ(input.is_char_boundary(at), expected[at]) << "offset " << at;
  }
  // The offset is compared with the length before any byte is read, and nothing is added to it, so
  // the largest offset neither wraps nor reads out of range.
  EXPECT_FALSE(SearchInput(haystack).is_char_boundary(SIZE_MAX));
  // Only the byte value counts: a stray lead byte is a boundary.
  const std::vector<std::uint8_t> invalid{0xFF, 0xC3};
  // 0xC3 masked with 0xC0 gives 0xC0, not 0x80, so offset 1 counts as a boundary.
  EXPECT_TRUE(SearchInput(invalid).is_char_boundary(1));
}

TEST(AnchoredMode, Variants) {
  EXPECT_FALSE(AnchoredMode::no().is_anchored());
  EXPECT_TRUE(AnchoredMode::yes().is_anchored());
  EXPECT_EQ(AnchoredMode::yes().pattern_id(), std::nullopt);
  EXPECT_EQ(AnchoredMode::yes().debug(), "Yes");
  // Equality includes the identifier, so two modes of the same kind differ when their patterns do.
  EXPECT_NE(AnchoredMode::pattern(PatternID::must(1)), AnchoredMode::pattern(PatternID::must(2)));
}

TEST(MatchRecords, TextsAndFields) {
  EXPECT_EQ(match_kind_name(MatchKind::All), "All");
  EXPECT_EQ(match_kind_name(MatchKind::LeftmostFirst), "LeftmostFirst");
  EXPECT_EQ((SearchSpan{3, 7}).debug(), "3..7");
  EXPECT_EQ((MatchEnd{PatternID::must(1), 9}).debug(), "MatchEnd { pattern: PatternID(1), offset: 9 }");
  const PatternMatch m(PatternID::must(2), {3, 7});
  EXPECT_EQ(m.len(), 4u);
  EXPECT_FALSE(m.is_empty());
  // Equal offsets form a valid empty match.
  EXPECT_TRUE(PatternMatch(PatternID::must(0), {5, 5}).is_empty());
  EXPECT_EQ(m.debug(), "PatternMatch { pattern: PatternID(2), span: 3..7 }");
}

TEST(MatchRecordsDeathTest, InvalidMatchSpan) {
  // A start of end + 1 marks an exhausted request in `SearchInput`, but a match has no such state,
  // so the same shape stops the program here.
  EXPECT_DEATH((void)PatternMatch(PatternID::must(0), SearchSpan{4, 3}), "invalid match span");
}

}  // namespace
}  // namespace zk::regex::util
