// The two-way search's prefilter: the skip accounting that switches it off,
// the word scan at every length, position and alignment, and the candidate
// of a short haystack.
#include "literal/memmem/prefilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zk::literal::memmem {
namespace {

// Checks the prefilter's parts separately before the search loop relies on them. The skip-state
// tests either set both counters through the two-argument constructor, to land on a threshold
// directly, or build them up through record() and then ask is_effective(). The word scan runs on
// raw pointers into a larger buffer, so alignment and length vary independently. The last test
// drives SubstringPrefilter::find down both branches, choosing between them by haystack length
// alone.
TEST(PrefilterSkipState, DropsThePrefilterAfterFiftyCallsThatSkipTooLittle) {
  struct Case {
    const char* name;
    std::uint32_t use_count;
    std::uint32_t skipped_bytes;
    bool effective;
  };
  const Case cases[] = {
      {"switched off", 0, 1000000, false},
      {"fresh", 1, 0, true},
      {"50 calls, nothing skipped: not judged yet", 50, 0, true},
      {"51 counted, 399 skipped: below 8 per call", 51, 399, false},
      {"51 counted, 400 skipped: exactly 8 per call", 51, 400, true},
      // 8 x 2^29 is 2^32: in 32 bits it would wrap to 0 and judge wrongly.
      {"2^29 + 1 counted, saturated skip", (1u << 29) + 1, UINT32_MAX, false},
      {"2^29 counted, saturated skip", 1u << 29, UINT32_MAX, true},
      {"2^32 - 1 counted, saturated skip", UINT32_MAX, UINT32_MAX, false},
      {"2^31 counted, 2^31 skipped", 1u << 31, 1u << 31, false},
  };
  for (const Case& c : cases) {
    PrefilterSkipState state(c.use_count, c.skipped_bytes);
    EXPECT_EQ(state.is_effective(), c.effective) << c.name;
    if (!c.effective) {
      EXPECT_EQ(state.use_count(), 0u) << c.name;
      EXPECT_FALSE(state.is_effective()) << c.name << ": stays off";
    }
  }
}

TEST(PrefilterSkipState, RecordCountsAndSaturates) {
  PrefilterSkipState state;
  for (int i = 0; i < 50; ++i) state.record(7);
  EXPECT_EQ(state.use_count(), 51u);
  EXPECT_EQ(state.skipped_bytes(), 350u);
  // The count starts at 1, so 50 calls leave 51, the first value that is judged: 350 skipped is
  // below 8 x 50 = 400.
  EXPECT_FALSE(state.is_effective());

  PrefilterSkipState big;
  big.record(std::uint64_t{1} << 33);
  EXPECT_EQ(big.skipped_bytes(), UINT32_MAX);
  big.record(5);
  EXPECT_EQ(big.skipped_bytes(), UINT32_MAX);

  PrefilterSkipState many(UINT32_MAX, 0);
  many.record(0);
  EXPECT_EQ(many.use_count(), UINT32_MAX) << "the call count must not wrap to 0";
}

TEST(WordScan, FindsTheFirstByteAtEveryLengthPositionAndAlignment) {
  // The furthest byte touched is at 7 + 70 = 77, well inside the 136 allocated. Eight consecutive
  // offsets cover every address modulo 8 wherever the vector's storage begins.
  std::vector<std::uint8_t> buffer(128 + 8, 'a');
  for (std::size_t misalign = 0; misalign < 8; ++misalign) {
    std::uint8_t* base = buffer.data() + misalign;
    for (std::size_t len = 0; len <= 70; ++len) {
      EXPECT_EQ(find_byte_by_words('Z', base, len), std::nullopt) << len;
      for (std::size_t at = 0; at < len; ++at) {
        base[at] = 'Z';
        // A second hit 3 bytes later, often in the same word, catches a scan that reports a later
        // match instead of the first.
        if (at + 3 < len) base[at + 3] = 'Z';
        ASSERT_EQ(find_byte_by_words('Z', base, len), at)
            << "len " << len << " at " << at << " misalignment " << misalign;
        base[at] = 'a';
        if (at + 3 < len) base[at + 3] = 'a';
      }
    }
  }
  // Bytes that differ from the needle only in the high bit are no match.
  std::vector<std::uint8_t> high(40, 0x80 | 'Z');
  // Each byte XORs with the splat to 0x80; subtracting 0x01 gives 0x7F, whose high bit is clear,
  // so the word test stays false.
  EXPECT_EQ(find_byte_by_words('Z', high.data(), high.size()), std::nullopt);
  high[33] = 'Z';
  EXPECT_EQ(find_byte_by_words('Z', high.data(), high.size()), 33u);
}

TEST(SubstringPrefilter, ShortHaystackCandidateIsRareBytePositionLessItsOffset) {
  const std::vector<std::uint8_t> needle = {'a', 'b', 'Q', 'd'};
  const packedpair::Finder pair16(needle, packedpair::RarePair{2, 1}, 16);
  const SubstringPrefilter prefilter(pair16, std::nullopt, 'Q', 2);
  const std::vector<std::uint8_t> late = {'x', 'x', 'x', 'x', 'x', 'Q', 'x'};
  EXPECT_EQ(prefilter.find(late), 3u);
  const std::vector<std::uint8_t> early = {'x', 'Q', 'x', 'x'};
  EXPECT_EQ(prefilter.find(early), 0u) << "clamped to 0, never negative";
  const std::vector<std::uint8_t> none(10, 'x');
  EXPECT_EQ(prefilter.find(none), std::nullopt);
  std::vector<std::uint8_t> long_haystack(60, 'x');
  long_haystack[40] = 'b';
  long_haystack[41] = 'Q';
  // The pair sits at needle offsets 1 and 2, so 40 - 1 = 41 - 2 = 39. It is a candidate only:
  // position 39 holds 'x' where the needle has 'a'.
  EXPECT_EQ(prefilter.find(long_haystack), 39u) << "packed-pair candidate";
}

}  // namespace
}  // namespace zk::literal::memmem
