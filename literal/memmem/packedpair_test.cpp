// Packed-pair search: the choice of the rare pair, the minimum haystack and its
// fatal stop, and every pair and haystack length against the reference.
#include "literal/memmem/packedpair.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "literal/memmem/reference_search.h"
#include "literal/util/byte_frequencies.h"
#include "platform/cpu_features.h"

namespace zk::literal::memmem::packedpair {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::vector<std::size_t> runnable_widths() {
  if (platform::has_avx2()) return {16, 32};
  return {16};
}

TEST(RarePairChoice, PicksTheTwoRarestDistinctBytesEarliestFirst) {
  struct Case {
    std::string needle;
    RarePair pair;
  };
  // Ranks: ' ' 255, 'e' 253, 't' 251, 'a' 249, 'b' 216, 'z' 152, '#' 149,
  // 'q' 139, 'Z' 128, 'Q' 112, 0x00 55.
  const Case cases[] = {
      {"ab", {1, 0}},          // 'b' is rarer than 'a': swapped
      {"ba", {0, 1}},
      {"aa", {0, 1}},          // equal ranks: position 0 stays first
      {"aaaaaaaa", {0, 1}},    // all bytes equal: the first two positions
      {"ZZZZ", {0, 1}},
      {"eatz", {3, 1}},        // z rarest; the old rare1 'a' becomes rare2
      {"zqz", {1, 0}},         // among equal ranks the earliest position wins
      {"q#Z#Q", {4, 2}},
      {"aZZ", {1, 0}},         // the second Z equals rare1 and is passed over
      {std::string("te\0t", 4), {2, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_rare_pair(bytes_of(c.needle)), c.pair)
        << c.needle << " gave " << int{choose_rare_pair(bytes_of(c.needle)).rare1_index} << ","
        << int{choose_rare_pair(bytes_of(c.needle)).rare2_index};
  }
}

TEST(RarePairChoice, OnlyTheFirst255PositionsCount) {
  Bytes needle(400, 'e');
  needle[300] = 0x00;  // rarer than anything before it, but too far
  needle[301] = 0x01;
  needle[254] = 'z';
  needle[200] = 'q';
  EXPECT_EQ(choose_rare_pair(needle), (RarePair{200, 254}));
  needle[254] = 'e';
  needle[255] = 'z';
  EXPECT_EQ(choose_rare_pair(needle), (RarePair{200, 0}));
}

TEST(PackedPairFinder, MinimumHaystack) {
  const Bytes needle = bytes_of("abcdefghij");
  EXPECT_EQ(Finder(needle, RarePair{0, 1}, 16).min_haystack(), 17u);
  EXPECT_EQ(Finder(needle, RarePair{9, 1}, 16).min_haystack(), 25u);
  EXPECT_EQ(Finder(needle, RarePair{9, 1}, 32).min_haystack(), 41u);
  const Bytes long_needle(100, 'x');
  EXPECT_EQ(Finder(long_needle, RarePair{0, 1}, 32).min_haystack(), 100u);
}

TEST(PackedPairFinder, AgreesWithReferenceForEveryPairAndLength) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> letter(0, 2);
  for (std::size_t width : runnable_widths()) {
    for (std::size_t n : {2, 3, 7, 16, 31, 32, 40}) {
      Bytes needle(n);
      for (auto& b : needle) b = static_cast<std::uint8_t>('a' + letter(rng));
      const RarePair pairs[] = {{0, 1}, {static_cast<std::uint8_t>(n - 1), 0},
                                {static_cast<std::uint8_t>(n / 2), static_cast<std::uint8_t>(n - 1)}};
      for (const RarePair pair : pairs) {
        if (pair.rare1_index == pair.rare2_index) continue;
        const Finder finder(needle, pair, width);
        for (std::size_t len = finder.min_haystack(); len < finder.min_haystack() + 3 * width; ++len) {
          for (int round = 0; round < 4; ++round) {
            Bytes haystack(len);
            for (auto& b : haystack) b = static_cast<std::uint8_t>('a' + letter(rng));
            ASSERT_EQ(finder.find(haystack, needle), testing::reference_find(haystack, needle))
                << "width " << width << " n " << n << " len " << len;
          }
        }
      }
    }
  }
}

TEST(PackedPairFinder, CandidateIsFirstPositionHoldingBothBytes) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> letter(0, 3);
  const Bytes needle = bytes_of("abcadbca");
  for (std::size_t width : runnable_widths()) {
    const Finder finder(needle, RarePair{3, 6}, width);
    for (std::size_t len = finder.min_haystack(); len < finder.min_haystack() + 80; ++len) {
      Bytes haystack(len);
      for (auto& b : haystack) b = static_cast<std::uint8_t>('a' + letter(rng));
      std::optional<std::size_t> expected;
      for (std::size_t at = 0; at + 6 < len; ++at) {
        if (haystack[at + 3] == 'a' && haystack[at + 6] == 'c') {
          expected = at;
          break;
        }
      }
      const auto got = finder.find_candidate(haystack);
      // Every start of a possible occurrence is scanned; candidates too close
      // to the end for the needle may or may not be.
      if (expected && *expected + needle.size() <= len) {
        ASSERT_EQ(got, expected) << "width " << width << " len " << len;
      } else if (got) {
        ASSERT_GT(*got + needle.size(), len) << "a candidate past the last possible start";
      }
    }
  }
}

TEST(PackedPairFinderDeathTest, HaystackBelowMinimumIsFatal) {
  const Bytes needle = bytes_of("abc");
  const Finder finder(needle, RarePair{0, 2}, 16);
  const Bytes haystack(5, 'a');
  EXPECT_DEATH((void)finder.find(haystack, needle), "haystack too small, should be at least 18 but got 5");
}

TEST(PackedPairFinder, RareBytesOfTheTableArePreferred) {
  const Bytes needle = bytes_of("the quick brown fox");
  const RarePair pair = choose_rare_pair(needle);
  for (std::size_t i = 0; i < std::min<std::size_t>(needle.size(), 255); ++i) {
    EXPECT_LE(util::BYTE_FREQUENCY_RANKS[needle[pair.rare1_index]], util::BYTE_FREQUENCY_RANKS[needle[i]]);
    if (needle[i] != needle[pair.rare1_index] && i != pair.rare1_index) {
      EXPECT_LE(util::BYTE_FREQUENCY_RANKS[needle[pair.rare2_index]], util::BYTE_FREQUENCY_RANKS[needle[i]]);
    }
  }
}

}  // namespace
}  // namespace zk::literal::memmem::packedpair
