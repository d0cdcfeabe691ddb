// Two-way search: the critical factorisation and shift rule of small needles,
// exhaustive two-letter and random small-alphabet needles against the
// reference, and the prefilter switched off only when it skips too little.
#include "literal/memmem/twoway.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "literal/memmem/memmem.h"
#include "literal/memmem/prefilter.h"
#include "literal/memmem/reference_search.h"
#include "platform/cpu_features.h"

namespace zk::literal::memmem::twoway {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rule = TwoWayShift::Rule;

// Tests the finder first by its computed fields, then by comparing whole searches with a
// brute-force reference, and last with a real prefilter taken out of a Searcher. The reference
// comparisons pass no prefilter, so they exercise the shift rules and the remembered prefix alone.
// The prefilter tests read the skip state after the search, since find updates it through a
// reference and its counters show whether the prefilter was dropped or kept.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::optional<std::size_t> find_without_prefilter(const Finder& finder, const Bytes& haystack,
                                                  const Bytes& needle) {
  // With a null prefilter find never consults the skip state, so a default one is enough to
  // satisfy the signature.
  PrefilterSkipState skip;
  return finder.find(nullptr, skip, haystack, needle);
}

TEST(TwoWayFactorisation, CriticalPositionAndShiftRule) {
  struct Case {
    std::string needle;
    std::uint64_t critical_position;
    TwoWayShift shift;
  };
  // The cases reach each way of choosing a rule. "aab" has cp 2, and 2 x 2 is not below 3, so it
  // takes the large shift at once; "banana" passes that test but its left part does not repeat. In
  // "abaabaa" the reversed order supplies the split, position 2 against 1 for the natural order.
  const Case cases[] = {
      {"ab", 1, {Rule::LargePeriod, 1}},
      {"aa", 0, {Rule::SmallPeriod, 1}},
      {"aaaa", 0, {Rule::SmallPeriod, 1}},
      {"abab", 1, {Rule::SmallPeriod, 2}},
      {"abcabcabc", 2, {Rule::SmallPeriod, 3}},
      {"aab", 2, {Rule::LargePeriod, 2}},
      {"banana", 2, {Rule::LargePeriod, 4}},
      {"abaabaa", 2, {Rule::SmallPeriod, 3}},
  };
  for (const Case& c : cases) {
    const Finder finder(bytes_of(c.needle));
    EXPECT_EQ(finder.critical_position(), c.critical_position) << c.needle;
    EXPECT_EQ(finder.shift_rule().rule, c.shift.rule) << c.needle;
    EXPECT_EQ(finder.shift_rule().amount, c.shift.amount) << c.needle;
  }
  const Finder mask_finder(bytes_of("A@a"));  // 0x41, 0x40 and 0x61 mod 64
  EXPECT_EQ(mask_finder.byte_mask64(), (std::uint64_t{1} << 1) | (std::uint64_t{1} << 0) |
                                           (std::uint64_t{1} << 33));
}

TEST(TwoWaySearch, AllNeedlesOverTwoLettersAgreeWithReference) {
  // Every needle of 2 to 9 bytes over {a, b}: the periodic and aperiodic
  // shapes that the two shift rules and the remembered prefix must handle.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> coin(0, 1);
  for (std::size_t n = 2; n <= 9; ++n) {
    for (std::uint32_t bits = 0; bits < (1u << n); ++bits) {
      Bytes needle(n);
      for (std::size_t i = 0; i < n; ++i) needle[i] = (bits >> i & 1) != 0 ? 'b' : 'a';
      const Finder finder(needle);
      for (int round = 0; round < 8; ++round) {
        // Round 0 makes the haystack exactly as long as the needle, leaving a single alignment to
        // try; later rounds add 9 bytes each, up to 63 more than the needle.
        Bytes haystack(static_cast<std::size_t>(round) * 9 + n);
        for (auto& b : haystack) b = coin(rng) != 0 ? 'b' : 'a';
        ASSERT_EQ(find_without_prefilter(finder, haystack, needle),
                  testing::reference_find(haystack, needle))
            << std::string(needle.begin(), needle.end()) << " in "
            << std::string(haystack.begin(), haystack.end());
      }
    }
  }
}

TEST(TwoWaySearch, RandomNeedlesOverSmallAlphabetsAgreeWithReference) {
  std::mt19937 rng(17);
  for (int alphabet : {2, 3, 4}) {
    std::uniform_int_distribution<int> letter(0, alphabet - 1);
    for (int round = 0; round < 3000; ++round) {
      Bytes needle(std::uniform_int_distribution<std::size_t>(2, 40)(rng));
      for (auto& b : needle) b = static_cast<std::uint8_t>('a' + letter(rng));
      // Lengths from 0 include haystacks shorter than the needle, where the search must return
      // none without reading a byte.
      Bytes haystack(std::uniform_int_distribution<std::size_t>(0, 200)(rng));
      for (auto& b : haystack) b = static_cast<std::uint8_t>('a' + letter(rng));
      // Plant a slightly damaged copy of the needle to make long partial matches.
      if (haystack.size() > needle.size()) {
        const std::size_t at = haystack.size() - needle.size();
        std::copy(needle.begin(), needle.end(), haystack.begin() + static_cast<std::ptrdiff_t>(at));
        // Flipping the low bit of the middle byte spoils the copy on even rounds: 'b' becomes 'c',
        // and 'a' becomes a byte outside the alphabet. Odd rounds keep the copy whole, so a match
        // is certain at or before `at`.
        if (round % 2 == 0) haystack[at + needle.size() / 2] ^= 1;
      }
      const Finder finder(needle);
      ASSERT_EQ(find_without_prefilter(finder, haystack, needle),
                testing::reference_find(haystack, needle))
          << std::string(needle.begin(), needle.end()) << " in "
          << std::string(haystack.begin(), haystack.end());
    }
  }
}

TEST(TwoWaySearch, PrefilterThatFindsCandidatesEveryFewBytesIsSwitchedOff) {
  // The rare pair of this needle is 0x02 and 0x01; the haystack holds them
  // at the needle's offsets every 4 bytes, so each prefilter call skips
  // almost nothing.
  std::string needle_text = "\x01\x02" + std::string(40, 'q') + "!";
  std::string haystack_text;
  while (haystack_text.size() < 20000) haystack_text += "\x01\x02qq";
  // The filler ends at 20000, a multiple of 4, and never holds '!', so the first occurrence is the
  // appended needle.
  const std::size_t expected = haystack_text.size();
  haystack_text += needle_text;
  const Bytes needle = bytes_of(needle_text);
  const Bytes haystack = bytes_of(haystack_text);
  for (bool avx2 : {false, true}) {
    // The 32-byte finder needs AVX2 instructions, so that round is left out on processors without
    // them.
    if (avx2 && !platform::has_avx2()) continue;
    const Searcher searcher(needle, avx2);
    // std::get throws if the searcher chose another kind, so a change in that choice fails the
    // test instead of passing unnoticed.
    const auto& kind = std::get<searcher_kind::TwoWayWithPrefilter>(searcher.kind());
    PrefilterSkipState skip;
    // At a false candidate "qq" matches and needle index 4 fails, so with the critical position at
    // 2 the search moves 4 - 2 + 1 = 3. The next pair is then 1 byte ahead, far below the 8 per
    // call needed once 50 calls are counted.
    EXPECT_EQ(kind.two_way.find(&kind.prefilter, skip, haystack, needle), expected);
    EXPECT_EQ(skip.use_count(), 0u) << "the prefilter should have been dropped";
    // The first state is switched off for good, so the search through the Searcher needs its own
    // to start with the prefilter on.
    PrefilterSkipState fresh;
    EXPECT_EQ(searcher.find(fresh, haystack, needle), expected);
  }
}

TEST(TwoWaySearch, EffectivePrefilterStaysOn) {
  std::string needle_text = "\x01\x02" + std::string(40, 'q') + "!";
  // '.' does not occur in the needle, so nothing before offset 100000 can hold the rare pair.
  std::string haystack_text(100000, '.');
  haystack_text += needle_text;
  const Bytes needle = bytes_of(needle_text);
  const Bytes haystack = bytes_of(haystack_text);
  const Searcher searcher(needle, false);
  const auto& kind = std::get<searcher_kind::TwoWayWithPrefilter>(searcher.kind());
  PrefilterSkipState skip;
  EXPECT_EQ(kind.two_way.find(&kind.prefilter, skip, haystack, needle), 100000u);
  // The count starts at 1 and the single call adds 1; the comparison then succeeds and returns
  // before a second call.
  EXPECT_EQ(skip.use_count(), 2u) << "one call jumped straight to the match";
  EXPECT_EQ(skip.skipped_bytes(), 100000u);
}

}  // namespace
}  // namespace zk::literal::memmem::twoway
