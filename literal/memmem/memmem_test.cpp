// The substring finder against a plain reference search: random and
// near-miss haystacks, every match position and haystack length, the method
// chosen by needle length, the vector-minimum boundaries, and linear time on
// periodic needles.
#include "literal/memmem/memmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "literal/memmem/reference_search.h"
#include "platform/cpu_features.h"

namespace zk::literal::memmem {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::reference_find;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::optional<std::size_t> glibc_find(const Bytes& haystack, const Bytes& needle) {
  // glibc wants non-null pointers even for empty ranges.
  static const std::uint8_t kNothing = 0;
  const std::uint8_t* hay = haystack.empty() ? &kNothing : haystack.data();
  const std::uint8_t* pin = needle.empty() ? &kNothing : needle.data();
  const void* found = ::memmem(hay, haystack.size(), pin, needle.size());
  if (found == nullptr) return std::nullopt;
  return static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - hay);
}

// The vector widths this processor can run: always 16, and 32 with AVX2.
std::vector<bool> runnable_widths() {
  if (platform::has_avx2()) return {false, true};
  return {false};
}

std::string describe(const Bytes& bytes) {
  std::string out;
  for (std::uint8_t b : bytes) out += b >= 0x20 && b < 0x7F ? std::string(1, char(b)) : "\\x" + std::to_string(b);
  return out;
}

// Checks the finder against the reference and glibc on `haystack` and on
// every suffix that starts in its first 40 bytes (which moves the vector
// loads across alignments and chunk boundaries).
void expect_agrees(const Finder& finder, const Bytes& haystack) {
  const Bytes needle(finder.needle().begin(), finder.needle().end());
  const std::size_t starts = std::min<std::size_t>(haystack.size(), 40);
  for (std::size_t start = 0; start <= starts; ++start) {
    const Bytes slice(haystack.begin() + static_cast<std::ptrdiff_t>(start), haystack.end());
    const auto expected = reference_find(slice, needle);
    ASSERT_EQ(finder.find(std::span<const std::uint8_t>(slice)), expected)
        << "needle of " << needle.size() << " bytes \"" << describe(needle) << "\" in haystack of "
        << slice.size() << " bytes";
    ASSERT_EQ(glibc_find(slice, needle), expected) << "reference and glibc disagree";
  }
}

Bytes random_bytes(std::mt19937& rng, std::size_t len, int alphabet) {
  std::uniform_int_distribution<int> pick(0, alphabet - 1);
  Bytes out(len);
  for (auto& b : out) b = static_cast<std::uint8_t>('a' + pick(rng));
  return out;
}

// A haystack of near misses: copies of the needle with one byte changed,
// with the needle itself at the end when `with_match` is set.
Bytes near_miss_haystack(std::mt19937& rng, const Bytes& needle, std::size_t len, bool with_match) {
  Bytes out;
  std::uniform_int_distribution<std::size_t> position(0, needle.size() - 1);
  while (out.size() < len) {
    Bytes copy = needle;
    copy[position(rng)] ^= 0x01;
    out.insert(out.end(), copy.begin(), copy.end());
  }
  out.resize(len);
  if (with_match) out.insert(out.end(), needle.begin(), needle.end());
  return out;
}

TEST(MemmemFinder, AgreesWithReferenceOnRandomAndNearMissHaystacks) {
  std::mt19937 rng(20261221);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  lengths.push_back(100);
  lengths.push_back(300);
  for (bool avx2 : runnable_widths()) {
    for (std::size_t n : lengths) {
      for (int round = 0; round < 6; ++round) {
        const int alphabet = round % 2 == 0 ? 2 : 26;
        const Bytes needle = random_bytes(rng, n, alphabet);
        const Finder finder(std::span<const std::uint8_t>(needle), avx2);
        SCOPED_TRACE("avx2=" + std::to_string(avx2) + " n=" + std::to_string(n));
        expect_agrees(finder, random_bytes(rng, n + 37 * static_cast<std::size_t>(round), alphabet));
        if (n == 0) continue;
        expect_agrees(finder, near_miss_haystack(rng, needle, 3 * n + 71, round % 3 == 0));
        // The needle planted at a random place in random text.
        Bytes planted = random_bytes(rng, 2 * n + 90, 26);
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, n + 90)(rng);
        std::copy(needle.begin(), needle.end(), planted.begin() + static_cast<std::ptrdiff_t>(at));
        expect_agrees(finder, planted);
      }
    }
  }
}

TEST(MemmemFinder, LongNeedlesOverSmallAlphabetsWithPrefilterAgreeWithReference) {
  // Two-way with its prefilter on periodic-looking needles: the prefilter's
  // candidates come often, so it is switched on and off within one search.
  std::mt19937 rng(99);
  for (bool avx2 : runnable_widths()) {
    for (int round = 0; round < 400; ++round) {
      const int alphabet = 2 + round % 3;
      const std::size_t n = std::uniform_int_distribution<std::size_t>(33, 90)(rng);
      Bytes needle = random_bytes(rng, n, alphabet);
      if (round % 4 == 0) {
        // A needle with a short period.
        const std::size_t period = 1 + static_cast<std::size_t>(round) % 7;
        for (std::size_t i = period; i < n; ++i) needle[i] = needle[i - period];
      }
      const Finder finder(std::span<const std::uint8_t>(needle), avx2);
      Bytes haystack = round % 2 == 0 ? random_bytes(rng, 3 * n + 50, alphabet)
                                      : near_miss_haystack(rng, needle, 4 * n, round % 3 == 0);
      ASSERT_EQ(finder.find(std::span<const std::uint8_t>(haystack)), reference_find(haystack, needle))
          << "needle \"" << describe(needle) << "\" avx2=" << avx2;
    }
  }
}

TEST(MemmemFinder, FindsMatchAtEveryPositionForEveryHaystackLength) {
  // Walks a match through every position of haystacks of every length up to
  // past the 32-byte search's reach, so matches in the final overlapping
  // chunk and at the very end are covered, for each vector width.
  const std::vector<std::string> needles = {"zq", "q#z", "abcdefghij", "0123456789abcdefghijklmnopqrstuv",
                                            std::string(40, 'x') + "Q"};
  for (bool avx2 : runnable_widths()) {
    for (const std::string& text : needles) {
      const Bytes needle = bytes_of(text);
      const Finder finder(std::span<const std::uint8_t>(needle), avx2);
      for (std::size_t len = needle.size(); len <= needle.size() + 80; ++len) {
        for (std::size_t at = 0; at + needle.size() <= len; ++at) {
          Bytes haystack(len, 'x');
          std::copy(needle.begin(), needle.end(), haystack.begin() + static_cast<std::ptrdiff_t>(at));
          ASSERT_EQ(finder.find(std::span<const std::uint8_t>(haystack)),
                    reference_find(haystack, needle))
              << "needle \"" << text << "\" at " << at << " of " << len << " avx2=" << avx2;
        }
      }
    }
  }
}

TEST(MemmemFinder, KindFollowsNeedleLength) {
  struct Case {
    std::size_t len;
    std::size_t sse2_kind;
    std::size_t avx2_kind;
  };
  // Indices of SearcherKind: Empty, OneByte, Sse2PackedPair, Avx2PackedPair,
  // TwoWayWithPrefilter.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 3}, {32, 2, 3}, {33, 4, 4}, {300, 4, 4}};
  for (const Case& c : cases) {
    const Bytes needle(c.len, 'k');
    EXPECT_EQ(Searcher(needle, false).kind().index(), c.sse2_kind) << "length " << c.len;
    EXPECT_EQ(Searcher(needle, true).kind().index(), c.avx2_kind) << "length " << c.len;
  }
  const Bytes long_needle(33, 'k');
  const Searcher with_avx2(long_needle, true);
  EXPECT_TRUE(std::get<searcher_kind::TwoWayWithPrefilter>(with_avx2.kind()).prefilter.pair32());
  const Searcher without(long_needle, false);
  EXPECT_FALSE(std::get<searcher_kind::TwoWayWithPrefilter>(without.kind()).prefilter.pair32());
}

TEST(MemmemFinder, EmptyNeedleAndShortHaystacks) {
  const Finder empty{std::string_view()};
  EXPECT_EQ(empty.find(std::string_view()), 0u);
  EXPECT_EQ(empty.find(std::string_view("abc")), 0u);
  const Finder one{std::string_view("c")};
  EXPECT_EQ(one.find(std::string_view("abc")), 2u);
  EXPECT_EQ(one.find(std::string_view("")), std::nullopt);
  const Finder longer{std::string_view("abcd")};
  EXPECT_EQ(longer.find(std::string_view("abc")), std::nullopt);
  EXPECT_EQ(longer.find(std::string_view("abcd")), 0u);
}

TEST(MemmemFinder, HaystackJustBelowVectorMinimumUsesRabinKarpWithSameResult) {
  for (bool avx2 : runnable_widths()) {
    const Bytes needle = bytes_of("needle");
    const Searcher searcher(needle, avx2);
    const packedpair::Finder* pair16 = nullptr;
    if (const auto* kind = std::get_if<searcher_kind::Sse2PackedPair>(&searcher.kind())) pair16 = &kind->pair16;
    if (const auto* kind = std::get_if<searcher_kind::Avx2PackedPair>(&searcher.kind())) pair16 = &kind->pair16;
    ASSERT_NE(pair16, nullptr);
    const std::size_t min = pair16->min_haystack();
    Bytes haystack(min - 1, '.');
    std::copy(needle.begin(), needle.end(), haystack.end() - static_cast<std::ptrdiff_t>(needle.size()));
    PrefilterSkipState skip;
    EXPECT_EQ(searcher.find(skip, haystack, needle), min - 1 - needle.size());
    haystack.push_back('.');
    EXPECT_EQ(searcher.find(skip, haystack, needle), min - 1 - needle.size());
    EXPECT_EQ(pair16->find(haystack, needle), min - 1 - needle.size());
  }
}

TEST(MemmemFinder, NeedleLongerThanHaystackNeverMatches) {
  // The haystack is the needle without its last byte: every kind must refuse
  // it before looking, Rabin-Karp and two-way included.
  for (bool avx2 : runnable_widths()) {
    for (std::size_t n : {1, 2, 3, 16, 31, 32, 33, 64, 300}) {
      Bytes needle(n);
      for (std::size_t i = 0; i < n; ++i) needle[i] = static_cast<std::uint8_t>('a' + i % 7);
      const Finder finder(std::span<const std::uint8_t>(needle), avx2);
      const Bytes haystack(needle.begin(), needle.end() - 1);
      EXPECT_EQ(finder.find(std::span<const std::uint8_t>(haystack)), std::nullopt)
          << "needle of " << n << " bytes, avx2=" << avx2;
      EXPECT_EQ(finder.find(std::span<const std::uint8_t>(needle)), 0u)
          << "needle of " << n << " bytes, avx2=" << avx2;
    }
  }
}

TEST(MemmemFinder, VectorMinimumBoundariesGiveTheSameMatchByEveryMethod) {
  // Needles whose rarest byte comes late, so min_haystack exceeds the needle
  // length: one byte below the 16-byte minimum is Rabin-Karp, the minimum
  // itself is the 16-byte search, and one byte below the 32-byte minimum is
  // still the 16-byte search. The needle ends the haystack each time.
  const std::vector<std::string> needles = {
      "aaaaaaaaaZ", "eZ", std::string(31, 'e') + "Q", "Q" + std::string(20, 't') + "Z"};
  for (bool avx2 : runnable_widths()) {
    for (const std::string& text : needles) {
      const Bytes needle = bytes_of(text);
      const Searcher searcher(needle, avx2);
      std::vector<std::size_t> lengths;
      if (const auto* kind = std::get_if<searcher_kind::Sse2PackedPair>(&searcher.kind())) {
        lengths = {kind->pair16.min_haystack() - 1, kind->pair16.min_haystack()};
      } else {
        const auto& both = std::get<searcher_kind::Avx2PackedPair>(searcher.kind());
        lengths = {both.pair16.min_haystack() - 1, both.pair16.min_haystack(),
                   both.pair32.min_haystack() - 1, both.pair32.min_haystack()};
      }
      for (const std::size_t len : lengths) {
        ASSERT_GE(len, needle.size());
        Bytes haystack(len, '.');
        std::copy(needle.begin(), needle.end(),
                  haystack.end() - static_cast<std::ptrdiff_t>(needle.size()));
        PrefilterSkipState skip;
        EXPECT_EQ(searcher.find(skip, haystack, needle), len - needle.size())
            << "needle \"" << text << "\" in " << len << " bytes, avx2=" << avx2;
        haystack.back() = '.';
        EXPECT_EQ(searcher.find(skip, haystack, needle), std::nullopt)
            << "needle \"" << text << "\" spoilt in " << len << " bytes, avx2=" << avx2;
      }
    }
  }
}

TEST(MemmemSearcher, NewForRegexChoosesTheWidthOfThisProcessor) {
  // Kind indices as in KindFollowsNeedleLength.
  const bool avx2 = platform::has_avx2();
  const struct {
    std::size_t len;
    std::size_t kind;
  } cases[] = {{0, 0}, {1, 1}, {2, avx2 ? 3u : 2u}, {32, avx2 ? 3u : 2u}, {33, 4}};
  for (const auto& c : cases) {
    Bytes needle(c.len);
    for (std::size_t i = 0; i < c.len; ++i) needle[i] = static_cast<std::uint8_t>('A' + i % 26);
    const Searcher searcher = Searcher::new_for_regex(needle);
    EXPECT_EQ(searcher.kind().index(), c.kind) << "length " << c.len;
    Bytes haystack(100, '-');
    std::copy(needle.begin(), needle.end(), haystack.begin() + 50);
    PrefilterSkipState skip;
    EXPECT_EQ(searcher.find(skip, haystack, needle), c.len == 0 ? 0u : 50u) << "length " << c.len;
  }
}

TEST(MemmemFinder, PeriodicNeedlesInNearMissHaystacksRunInLinearTime) {
  // Quadratic behaviour on these would take minutes; linear search takes
  // milliseconds even in the sanitizer build.
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    std::string unit;
    std::size_t repeats;
  };
  // Units of 10 or more distinct bytes put the prefilter's candidates 10
  // bytes apart, which keeps it switched on.
  const Case cases[] = {{"abc", 12},        {"abc", 4000},        {"a", 30000},
                        {"ab", 9000},       {"aab", 5000},        {"abcdefghij", 1000},
                        {"Qabcdefghij", 3}, {"\x01" "bcdefghijklmnop", 700}};
  for (const Case& c : cases) {
    std::string needle_text;
    for (std::size_t i = 0; i < c.repeats; ++i) needle_text += c.unit;
    // Near misses: the needle with its last byte changed, over and over, so
    // every alignment matches a long stretch before failing.
    std::string near = needle_text;
    near.back() = 'z';
    std::string haystack_text;
    while (haystack_text.size() < kMiB) haystack_text += near;
    for (bool avx2 : runnable_widths()) {
      const Bytes needle = bytes_of(needle_text);
      const Finder finder(std::span<const std::uint8_t>(needle), avx2);
      EXPECT_EQ(finder.find(std::string_view(haystack_text)), std::nullopt);
      const std::string with_match = haystack_text + needle_text;
      EXPECT_EQ(finder.find(std::string_view(with_match)), haystack_text.size());
    }
  }
  // Runs of one byte, each one short of the needle.
  std::string runs;
  while (runs.size() < kMiB) runs += std::string(999, 'a') + "b";
  const Finder a_run{std::string_view(std::string(1000, 'a'))};
  EXPECT_EQ(a_run.find(std::string_view(runs)), std::nullopt);
}

TEST(MemmemFinder, OwnedFinderOutlivesTheCallersNeedle) {
  std::string needle = "a needle of more than thirty-two bytes, to take two-way";
  Finder borrowed{std::string_view(needle)};
  EXPECT_FALSE(borrowed.owns_needle());
  const Finder owned = std::move(borrowed).into_owned();
  EXPECT_TRUE(owned.owns_needle());
  const std::string haystack = "xx" + needle + "yy";
  std::fill(needle.begin(), needle.end(), '#');
  EXPECT_EQ(owned.find(std::string_view(haystack)), 2u);
  const Finder copy = owned;
  EXPECT_TRUE(copy.owns_needle());
  EXPECT_NE(copy.needle().data(), owned.needle().data());
  EXPECT_EQ(copy.find(std::string_view(haystack)), 2u);
  EXPECT_EQ(copy.needle_len(), needle.size());
}

TEST(MemmemFinder, DebugOutput) {
  const Bytes needle = {'a', 'b', 'c'};
  const Finder finder(std::span<const std::uint8_t>(needle), false);
  // hash = ((97 * 2) + 98) * 2 + 99, hash_2pow = 4.
  const std::string searcher =
      "Searcher { call: <searcher function>, kind: <searcher kind union>, "
      "rabinkarp: Finder { hash: Hash(683), hash_2pow: 4 } }";
  EXPECT_EQ(finder.debug(),
            "Finder { needle: CowBytes(Borrowed([97, 98, 99])), searcher: " + searcher + " }");
  const Finder owned = Finder(finder).into_owned();
  EXPECT_EQ(owned.debug(),
            "Finder { needle: CowBytes(Owned([97, 98, 99])), searcher: " + searcher + " }");
  EXPECT_EQ(CowBytes::owned({}).debug(), "CowBytes(Owned([]))");
}

TEST(RabinKarp, FingerprintsAndSearch) {
  struct Case {
    std::string needle;
    std::uint32_t hash;
    std::uint32_t hash_2pow;
  };
  const Case cases[] = {{"", 0, 1}, {"a", 97, 1}, {"ab", 292, 2}, {std::string(40, '\x01'), 0xFFFFFFFFu, 0u}};
  for (const Case& c : cases) {
    const rabinkarp::Finder finder(bytes_of(c.needle));
    EXPECT_EQ(finder.hash(), c.hash) << c.needle.size();
    EXPECT_EQ(finder.hash_2pow(), c.hash_2pow) << c.needle.size();
  }
  // Past 32 bytes the fingerprint wraps modulo 2^32; the rolling update must
  // agree with it.
  std::mt19937 rng(7);
  for (std::size_t n : {0, 1, 2, 5, 31, 40}) {
    const Bytes needle = random_bytes(rng, n, 2);
    const rabinkarp::Finder finder(needle);
    for (int round = 0; round < 20; ++round) {
      const Bytes haystack = random_bytes(rng, static_cast<std::size_t>(round) * 7, 2);
      EXPECT_EQ(finder.find(haystack, needle), reference_find(haystack, needle));
    }
  }
}

}  // namespace
}  // namespace zk::literal::memmem
