// The Aho-Corasick prefilter builder and its scanners: which scanner a pattern
// set gets, their debug forms, and candidates that never skip an occurrence
// (checked against brute force on random pattern sets).
#include "literal/aho_corasick/prefilter/prefilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zk::literal::aho_corasick {
namespace {

std::optional<Prefilter> build(const std::vector<std::string>& patterns,
                               MatchKind kind = MatchKind::Standard) {
  PrefilterBuilder builder(kind);
  for (const std::string& p : patterns) builder.add(p);
  return builder.build();
}

std::string debug_of(const std::optional<Prefilter>& pre) {
  return pre ? pre->debug() : "none";
}

struct ChoiceCase {
  const char* name;
  std::vector<std::string> patterns;
  MatchKind kind;
  std::string expected;  // the debug form, or a prefix of it ending in '*'
};

TEST(PrefilterBuilderTest, ChoosesTheScanner) {
  const std::vector<ChoiceCase> cases = {
      {"one pattern gets the substring finder", {"abc"}, MatchKind::Standard, "Memmem(*"},
      {"no pattern", {}, MatchKind::Standard, "none"},
      {"an empty pattern disables everything", {"abc", "", "abd"}, MatchKind::Standard, "none"},
      {"an empty single pattern", {""}, MatchKind::LeftmostFirst, "none"},
      {"equal start and rare sets prefer start bytes",
       {"foo", "far", "bar"},
       MatchKind::Standard,
       "StartBytesTwo { byte1: 98, byte2: 102 }"},
      {"a much rarer rare set wins",
       {"xyz", "hello"},
       MatchKind::Standard,
       "RareBytesTwo { offsets: *"},
      {"a byte already chosen only raises offsets",
       {"dog", "god"},
       MatchKind::Standard,
       "RareBytesOne { byte1: 103, offset: RareByteOffset { max: 2 } }"},
      {"four first bytes and a long pattern: nothing",
       {"ab", "cd", "ef", std::string(256, 'g')},
       MatchKind::Standard,
       "none"},
      {"a non-ASCII first byte gives no start bytes",
       {"\xc3\xa9", "t\xc3\xa9"},
       MatchKind::Standard,
       "RareBytesOne { byte1: 169, *"},
      {"four first bytes give no start bytes, the shared rare byte remains",
       {"az", "bz", "cz", "dz"},
       MatchKind::Standard,
       "RareBytesOne { byte1: 122, offset: RareByteOffset { max: 1 } }"},
      {"a 255-byte pattern still collects rare bytes",
       {"xyz", "hello" + std::string(250, 'e')},
       MatchKind::Standard,
       "RareBytesTwo { offsets: *"},
      {"a 256-byte pattern ends the rare bytes for the whole set",
       {"xyz", "hello" + std::string(251, 'e')},
       MatchKind::Standard,
       "StartBytesTwo { byte1: 104, byte2: 120 }"},
      {"Standard never gets a packed searcher",
       {"abc", "def", "ghi"},
       MatchKind::Standard,
       "StartBytesThree { byte1: 97, byte2: 100, byte3: 103 }"},
  };
  for (const ChoiceCase& c : cases) {
    const std::string got = debug_of(build(c.patterns, c.kind));
    if (!c.expected.empty() && c.expected.back() == '*') {
      const std::string prefix = c.expected.substr(0, c.expected.size() - 1);
      EXPECT_EQ(got.substr(0, prefix.size()), prefix) << c.name << ": " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
}

TEST(PrefilterBuilderTest, RareBytesTwoOffsetsAreShownInByteOrder) {
  // 'xyz' adds z (offset 2); 'hello' adds h (offset 0); l reaches offset 3,
  // o offset 4, e 1, y 1.
  EXPECT_EQ(debug_of(build({"xyz", "hello"})),
            "RareBytesTwo { offsets: RareByteOffsets { set: [RareByteOffset { max: 1 }, "
            "RareByteOffset { max: 3 }, RareByteOffset { max: 4 }, RareByteOffset { max: 1 }, "
            "RareByteOffset { max: 2 }] }, byte1: 104, byte2: 122 }");
}

TEST(PrefilterBuilderTest, LeftmostSetsWithManyBytesTakeThePackedSearcherOrNothing) {
  const std::optional<Prefilter> pre =
      build({"foo", "bar", "baz", "quux", "zap"}, MatchKind::LeftmostFirst);
  // The packed searcher exists only where a vector kernel fits this processor.
  if (pre) {
    EXPECT_EQ(pre->debug().substr(0, 7), "Packed(");
    const ScanCandidate c = pre->find_in("xx quux bar", 0, 11);
    ASSERT_EQ(c.kind, ScanCandidate::Kind::Match);
    EXPECT_EQ(c.match, (Match{3, 3, 7}));
  }
  // A one-byte pattern makes the packed searcher unfit; the start bytes
  // f, b, q tie with the rare bytes in count and rank sum.
  EXPECT_EQ(debug_of(build({"f", "bar", "baz", "quux"}, MatchKind::LeftmostFirst)),
            "StartBytesThree { byte1: 98, byte2: 102, byte3: 113 }");
}

// "axe", "bye", "cze": start bytes a, b, c (rank sum 703) and rare bytes
// x, y, z (rank sum 606), three of each.
std::vector<std::string> three_byte_sets(std::size_t count) {
  const std::vector<std::string> words = {"axe", "bye", "cze"};
  std::vector<std::string> patterns;
  for (std::size_t i = 0; i < count; ++i) patterns.push_back(words[i % 3]);
  return patterns;
}

TEST(PrefilterBuilderTest, PackedTestReadsThePackedBuildersOwnCount) {
  // More than 16 patterns fail the packed test; the rare bytes win on rank.
  EXPECT_EQ(debug_of(build(three_byte_sets(128), MatchKind::LeftmostFirst)).substr(0, 16),
            "RareBytesThree {");
  EXPECT_EQ(debug_of(build(three_byte_sets(128), MatchKind::Standard)).substr(0, 16),
            "RareBytesThree {");
  // The 129th pattern makes the packed builder inert and empties its store,
  // which then counts no pattern and passes the test: the absent packed
  // searcher is the result.
  EXPECT_EQ(debug_of(build(three_byte_sets(129), MatchKind::LeftmostFirst)), "none");
  EXPECT_EQ(debug_of(build(three_byte_sets(129), MatchKind::LeftmostLongest)), "none");
  // Standard has no packed builder, so the count never matters.
  EXPECT_EQ(debug_of(build(three_byte_sets(129), MatchKind::Standard)).substr(0, 16),
            "RareBytesThree {");
}

TEST(PrefilterScanTest, MemmemReportsWholeMatches) {
  const std::optional<Prefilter> pre = build({"abc"});
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->memory_usage(), 3u);
  const ScanCandidate c = pre->find_in("xxabc", 0, 5);
  ASSERT_EQ(c.kind, ScanCandidate::Kind::Match);
  EXPECT_EQ(c.match, (Match{0, 2, 5}));
  EXPECT_TRUE(pre->find_in("xxabc", 3, 5).is_none());  // shorter than the needle
  EXPECT_TRUE(pre->find_in("xxabc", 0, 4).is_none());
}

struct ScanCase {
  const char* name;
  std::vector<std::string> patterns;
  std::string haystack;
  std::uint64_t start;
  std::optional<std::uint64_t> possible_start;
};

TEST(PrefilterScanTest, PossibleStarts) {
  const std::vector<ScanCase> cases = {
      {"start byte hit", {"foo", "far", "bar"}, "xxxbaz", 0, 3},
      {"start byte after the span start", {"foo", "far", "bar"}, "fxxbaz", 1, 3},
      {"no start byte", {"foo", "far", "bar"}, "xxxxxx", 0, std::nullopt},
      {"rare byte with offset 0", {"xyz", "hello"}, "say hello", 0, 4},
      {"rare byte goes back by its offset", {"xyz", "hello"}, "--xyz", 0, 2},
      {"offset of the byte found", {"dog", "god"}, "xxgod", 0, 0},
      {"back stops at the span start", {"dog", "god"}, "xxxgod", 2, 2},
  };
  for (const ScanCase& c : cases) {
    const std::optional<Prefilter> pre = build(c.patterns);
    ASSERT_TRUE(pre) << c.name;
    const ScanCandidate got = pre->find_in(c.haystack, c.start, c.haystack.size());
    if (!c.possible_start) {
      EXPECT_TRUE(got.is_none()) << c.name;
      continue;
    }
    ASSERT_EQ(got.kind, ScanCandidate::Kind::PossibleStartOfMatch) << c.name;
    EXPECT_EQ(got.start, *c.possible_start) << c.name;
  }
}

TEST(PrefilterScanTest, RareByteOffsetStopsAtZeroThenAtTheSpanStart) {
  const RareBytesOne scanner('z', RareByteOffset{5});
  const std::string haystack = "abcz--";
  EXPECT_EQ(scanner.find_in(haystack, 0, haystack.size()).start, 0u);
  EXPECT_EQ(scanner.find_in(haystack, 2, haystack.size()).start, 2u);
}

TEST(PrefilterScanTest, DebugFormsOfTheByteScanners) {
  std::string out;
  StartBytesOne(7).append_debug(out);
  EXPECT_EQ(out, "StartBytesOne { byte1: 7 }");
  out.clear();
  RareBytesOne(122, RareByteOffset{5}).append_debug(out);
  EXPECT_EQ(out, "RareBytesOne { byte1: 122, offset: RareByteOffset { max: 5 } }");
  out.clear();
  RareBytesThree(RareByteOffsets{}, 1, 2, 3).append_debug(out);
  EXPECT_EQ(out, "RareBytesThree { offsets: RareByteOffsets { set: [] }, byte1: 1, byte2: 2, "
                 "byte3: 3 }");
}

// Every candidate of every prefilter kind, on random pattern sets over a
// small alphabet, against the occurrences found by comparing every pattern
// at every position: none means no occurrence lies inside the span; a
// possible start or a full match lies at or before the first occurrence's
// start, and a full match is an occurrence.
TEST(PrefilterScanTest, CandidatesNeverSkipAnOccurrence) {
  std::mt19937 rng(5109);
  auto pick = [&](std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
  };
  const std::string alphabet = "abcxyz\xc3";
  auto text = [&](std::size_t min_len, std::size_t max_len) {
    std::string t(pick(min_len, max_len), ' ');
    for (char& c : t) c = alphabet[pick(0, alphabet.size() - 1)];
    return t;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> patterns(pick(1, round % 3 == 0 ? 20 : 5));
    for (std::string& p : patterns) p = text(1, 5);
    const auto kind = static_cast<MatchKind>(round % 3);
    const std::optional<Prefilter> pre = build(patterns, kind);
    if (!pre) continue;
    const std::string haystack = text(0, 40);
    for (std::uint64_t start = 0; start <= haystack.size(); ++start) {
      const std::uint64_t end = pick(start, haystack.size());
      std::optional<std::uint64_t> first;
      for (std::uint64_t at = start; at < end && !first; ++at) {
        for (const std::string& p : patterns) {
          if (p.size() <= end - at && haystack.compare(at, p.size(), p) == 0) first = at;
        }
      }
      const ScanCandidate c = pre->find_in(haystack, start, end);
      const std::string context = debug_of(pre) + " on '" + haystack + "' from " +
                                  std::to_string(start) + " to " + std::to_string(end);
      if (c.is_none()) {
        ASSERT_FALSE(first) << context;
        continue;
      }
      ASSERT_GE(c.position(), start) << context;
      ASSERT_LE(c.position(), first.value_or(end)) << context;
      if (c.kind != ScanCandidate::Kind::Match) continue;
      ASSERT_LT(c.match.pattern, patterns.size()) << context;
      const std::string& p = patterns[c.match.pattern];
      ASSERT_EQ(c.match.end, c.match.start + p.size()) << context;
      ASSERT_LE(c.match.end, end) << context;
      ASSERT_EQ(haystack.substr(c.match.start, p.size()), p) << context;
    }
  }
}

}  // namespace
}  // namespace zk::literal::aho_corasick
