// The pieces shared by the Teddy variants and their kernels: the bucket set,
// the nibble masks, the slim and fat layouts, and candidate verification.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "literal/packed/pattern.h"
#include "literal/packed/teddy/teddy.h"

namespace zk::literal::packed::teddy {

// The patterns spread over 8 or 16 buckets. Every pattern is in exactly one
// bucket, each bucket lists its IDs in the store's order, and patterns whose
// first N bytes have equal low nibbles share a bucket, so all patterns that
// can match at one position do.
struct BucketSet {
  BucketSet(std::shared_ptr<const Patterns> patterns, std::size_t bucket_count);
  std::string fmt_debug() const;

  std::shared_ptr<const Patterns> patterns;
  std::vector<std::vector<PatternID>> buckets;
};

// The lookup tables of one mask position, as 32-byte tables. Slim tables hold
// their 16 entries twice (a 128-bit mask uses the first half); fat tables
// hold buckets 0 to 7 in the first half and 8 to 15 in the second.
struct Mask {
  alignas(32) std::array<std::uint8_t, 32> lo{};
  alignas(32) std::array<std::uint8_t, 32> hi{};
};

// A bucket set with its N masks. `fat` selects the 16-bucket layout; `width`
// is the vector width in bytes the masks are used at (16 or 32).
struct Layout {
  Layout(std::shared_ptr<const Patterns> patterns, bool fat, std::size_t width);
  std::string fmt_debug() const;

  BucketSet teddy;
  std::size_t mask_len;
  std::size_t width;
  std::array<Mask, 4> masks{};
};

using Kernel = std::optional<TeddyMatch> (*)(const Layout& layout, const std::uint8_t* start,
                                             const std::uint8_t* end);

// The kernel bodies for mask length 1 to 4, compiled for their instruction
// sets; callers must have checked the processor features.
Kernel slim128_kernel(std::size_t mask_len);
Kernel slim256_kernel(std::size_t mask_len);
Kernel fat256_kernel(std::size_t mask_len);

// The first pattern of `bucket`, in bucket order, matching at `at` and ending
// at or before `end`.
inline std::optional<TeddyMatch> verify_bucket(const BucketSet& teddy, std::size_t bucket,
                                               const std::uint8_t* at,
                                               const std::uint8_t* end) {
  const std::size_t room = static_cast<std::size_t>(end - at);
  for (PatternID id : teddy.buckets[bucket]) {
    const std::string& p = teddy.patterns->get(id);
    if (room >= p.size() &&
        bytes_equal(reinterpret_cast<const std::uint8_t*>(p.data()), at, p.size())) {
      return TeddyMatch{id, at, at + p.size()};
    }
  }
  return std::nullopt;
}

// Verifies the candidates of one 64-bit word of a chunk's candidate vector,
// lowest bit first. Bit j stands for position (j >> kPositionShift) after
// `first` (the start of the word's first candidate) and bucket
// (j & kBucketMask): 8 bits per position for slim, 16 for fat.
template <unsigned kPositionShift, unsigned kBucketMask>
inline std::optional<TeddyMatch> verify_word(const BucketSet& teddy, std::uint64_t bits,
                                             const std::uint8_t* first,
                                             const std::uint8_t* end) {
  while (bits != 0) {
    const unsigned j = static_cast<unsigned>(std::countr_zero(bits));
    if (auto m = verify_bucket(teddy, j & kBucketMask, first + (j >> kPositionShift), end)) {
      return m;
    }
    bits &= bits - 1;
  }
  return std::nullopt;
}

}  // namespace zk::literal::packed::teddy
