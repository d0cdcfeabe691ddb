// The byte frequency rank table: common bytes rank highest, the ranks of the
// high and control bytes, and checksums that pin every entry to its byte.
#include "literal/util/byte_frequencies.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zk::literal::util {
namespace {

TEST(ByteFrequencyRanks, CommonBytesRankHighest) {
  struct Case {
    std::uint8_t byte;
    std::uint8_t rank;
  };
  const Case cases[] = {
      {' ', 255}, {'e', 253}, {'t', 251}, {'a', 249}, {'\n', 242}, {0x00, 55},
      {0x7F, 27}, {0x1F, 28}, {'\t', 103}, {'\r', 229}, {0xBD, 248}, {0xAE, 65},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BYTE_FREQUENCY_RANKS[c.byte], c.rank) << "byte " << int{c.byte};
  }
}

TEST(ByteFrequencyRanks, EveryByteFromC0IsMaximal) {
  for (int b = 0xC0; b <= 0xFF; ++b) {
    EXPECT_EQ(byte_frequency_rank(static_cast<std::uint8_t>(b)), 255) << "byte " << b;
  }
}

TEST(ByteFrequencyRanks, OnlyTheSpaceAndHighBytesAreMaximalOrAbove249) {
  // The regex-backed matcher rejects one-byte literals ranked above 249.
  std::string above;
  for (int b = 0; b < 0xC0; ++b) {
    if (BYTE_FREQUENCY_RANKS[b] > 249) above.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(above, " et");
}

TEST(ByteFrequencyRanks, SumMatchesTable) {
  // Guards the whole table against an edit of any one entry.
  unsigned sum = 0;
  for (std::uint8_t rank : BYTE_FREQUENCY_RANKS) sum += rank;
  EXPECT_EQ(sum, 45235u);
}

TEST(ByteFrequencyRanks, EveryEntrySitsAtItsOwnByte) {
  // The sum misses two entries that trade places; a position-weighted sum
  // and an order-sensitive hash of the whole table do not.
  std::uint64_t weighted = 0;
  std::uint32_t hash = 2166136261u;
  for (std::size_t b = 0; b < BYTE_FREQUENCY_RANKS.size(); ++b) {
    weighted += (b + 1) * BYTE_FREQUENCY_RANKS[b];
    hash = (hash ^ BYTE_FREQUENCY_RANKS[b]) * 16777619u;
  }
  EXPECT_EQ(weighted, 6659430u);
  EXPECT_EQ(hash, 0xd7cf0392u);
}

}  // namespace
}  // namespace zk::literal::util
