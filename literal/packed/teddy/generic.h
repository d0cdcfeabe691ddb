// What the Teddy variants and their kernels share: the bucket set, the
// nibble masks, the slim and fat layouts, and candidate verification.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
//
// For verification the bucket lists are also laid out in groups of four
// patterns, each with its first 8 bytes as one word, so that most candidates
// are rejected by a masked word comparison per pattern without touching the
// store. Unused slots of a group have a zero mask and a nonzero prefix, so
// they never agree.
struct Teddy {
  Teddy(std::shared_ptr<const Patterns> patterns, std::size_t bucket_count);
  std::string fmt_debug() const;

  static constexpr std::size_t kGroupSize = 4;
  struct Group {
    std::uint64_t prefix[kGroupSize];       // the first min(8, len) bytes as loaded
    std::uint64_t mask[kGroupSize];         // ones over the bytes of those
    const std::uint8_t* bytes[kGroupSize];  // the whole pattern, owned by the store
    std::uint32_t len[kGroupSize];
    PatternID pattern[kGroupSize];
  };

  std::shared_ptr<const Patterns> patterns;
  std::vector<std::vector<PatternID>> buckets;
  // Bucket b's groups are groups[group_begin[b] .. group_begin[b + 1]).
  std::vector<Group> groups;
  std::array<std::uint32_t, 17> group_begin{};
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

  Teddy teddy;
  std::size_t mask_len;
  std::size_t width;
  std::array<Mask, 4> masks{};
};

// How far ahead of the chunk loop the kernels ask for haystack bytes to be
// brought into the cache: the loop's work per byte leaves the hardware's own
// prefetching behind on long haystacks. Never beyond the span.
inline constexpr std::size_t kPrefetchDistance = 2048;

using Kernel = std::optional<TeddyMatch> (*)(const Layout& layout, const std::uint8_t* start,
                                             const std::uint8_t* end);

// The kernel bodies for mask length 1 to 4, compiled for their instruction
// sets; callers must have checked the processor features.
Kernel slim128_kernel(std::size_t mask_len);
Kernel slim256_kernel(std::size_t mask_len);
Kernel fat256_kernel(std::size_t mask_len);

#define ZK_ALWAYS_INLINE inline __attribute__((always_inline))

// The first pattern of `bucket`, in bucket order, matching at `at` and ending
// at or before `end`, for candidates too close to `end` for a word load.
ZK_ALWAYS_INLINE std::optional<TeddyMatch> verify_bucket_near_end(const Teddy& teddy,
                                                                  std::size_t bucket,
                                                                  const std::uint8_t* at,
                                                                  const std::uint8_t* end) {
  const std::size_t room = static_cast<std::size_t>(end - at);
  for (std::uint32_t g = teddy.group_begin[bucket]; g < teddy.group_begin[bucket + 1]; ++g) {
    const Teddy::Group& group = teddy.groups[g];
    for (std::size_t slot = 0; slot < Teddy::kGroupSize && group.bytes[slot]; ++slot) {
      const std::size_t len = group.len[slot];
      if (len <= room && bytes_equal(group.bytes[slot], at, len)) {
        return TeddyMatch{group.pattern[slot], at, at + len};
      }
    }
  }
  return std::nullopt;
}

// The same for any candidate. Inlined into the kernels, so that the vector
// registers of the chunk loop stay live across verification.
ZK_ALWAYS_INLINE std::optional<TeddyMatch> verify_bucket(const Teddy& teddy, std::size_t bucket,
                                                         const std::uint8_t* at,
                                                         const std::uint8_t* end) {
  const std::size_t room = static_cast<std::size_t>(end - at);
  if (room < 8) return verify_bucket_near_end(teddy, bucket, at, end);
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  const Teddy::Group* group = teddy.groups.data() + teddy.group_begin[bucket];
  const Teddy::Group* last = teddy.groups.data() + teddy.group_begin[bucket + 1];
  for (; group != last; ++group) {
    // Each test almost always fails and is predicted so; the tests stay
    // scalar, leaving the vector registers of the chunk loop alone.
    for (unsigned slot = 0; slot < Teddy::kGroupSize; ++slot) {
      if ((word & group->mask[slot]) != group->prefix[slot]) continue;
      const std::size_t len = group->len[slot];
      if (len <= room && (len <= 8 || bytes_equal(group->bytes[slot] + 8, at + 8, len - 8))) {
        return TeddyMatch{group->pattern[slot], at, at + len};
      }
    }
  }
  return std::nullopt;
}

// Verifies the candidates of one chunk: `positions` has bit i set when
// chunk byte i has a candidate, and the candidate buckets of byte i are the
// bits of bucket_bytes[i] (slim), or of bucket_bytes[i] for buckets 0 to 7
// and bucket_bytes[16 + i] for buckets 8 to 15 (fat). Candidates are taken by
// increasing position and, at one position, by increasing bucket; the one at
// byte i starts at first + i.
template <bool kFat>
ZK_ALWAYS_INLINE std::optional<TeddyMatch> verify_chunk(const Teddy& teddy, std::uint32_t positions,
                                                        const std::uint8_t* bucket_bytes,
                                                        const std::uint8_t* first,
                                                        const std::uint8_t* end) {
  while (positions != 0) {
    const unsigned i = static_cast<unsigned>(std::countr_zero(positions));
    unsigned buckets = bucket_bytes[i];
    if constexpr (kFat) buckets |= unsigned{bucket_bytes[16 + i]} << 8;
    do {
      const unsigned bucket = static_cast<unsigned>(std::countr_zero(buckets));
      if (auto m = verify_bucket(teddy, bucket, first + i, end)) return m;
      buckets &= buckets - 1;
    } while (buckets != 0);
    positions &= positions - 1;
  }
  return std::nullopt;
}

}  // namespace zk::literal::packed::teddy
