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

// The leading bytes of every pattern, as a set that a haystack word can be
// tested against without a branch. Two key lengths are used: the shortest
// pattern length (at most 8) for the patterns of that length, and the
// shortest length (at most 8) of the longer patterns for those, so that
// patterns whose first bytes are common in the text but whose later bytes
// are not are told apart by the later bytes. A word is masked to each key
// length and looked up by a multiplicative hash in one table. A pattern
// matching at a position always has its key in the set; a word that is in it
// by a hash collision only costs a full comparison.
class PrefixSet {
 public:
  explicit PrefixSet(const Patterns& patterns);

  // Whether some pattern's key may equal the first bytes of `word` (8
  // haystack bytes as loaded).
  bool may_contain(std::uint64_t word) const {
    return (has(word & short_mask_, kShortMultiplier) |
            has(word & long_mask_, kLongMultiplier)) != 0;
  }

 private:
  // Enters a key (a word masked to its pattern's key length) hashed with the
  // multiplier of that length.
  void insert(std::uint64_t key, std::uint64_t multiplier);

  // Each key sets two entries of a byte table, taken from two fields of one
  // product, so that a frequent word of the text is let through by a
  // collision only if both entries collide. Bytes rather than bits keep the
  // test free of variable shifts. The two key lengths hash with different
  // multipliers: a short key and a long one ending in zero bytes are equal as
  // numbers.
  static constexpr unsigned kIndexBits = 13;
  static constexpr std::uint64_t kShortMultiplier = 0x9E3779B97F4A7C15u;
  static constexpr std::uint64_t kLongMultiplier = 0xC2B2AE3D27D4EB4Fu;
  static std::size_t first_index(std::uint64_t product) {
    return static_cast<std::size_t>(product >> (64 - kIndexBits));
  }
  static std::size_t second_index(std::uint64_t product) {
    return static_cast<std::size_t>(product >> (64 - 2 * kIndexBits)) &
           ((std::size_t{1} << kIndexBits) - 1);
  }
  // 1 when both of the key's entries are set, else 0.
  unsigned has(std::uint64_t key, std::uint64_t multiplier) const {
    const std::uint64_t product = key * multiplier;
    return table_[first_index(product)] & table_[second_index(product)];
  }

  std::uint64_t short_mask_ = 0;
  std::uint64_t long_mask_ = 0;
  std::array<std::uint8_t, std::size_t{1} << kIndexBits> table_{};
};

// The patterns spread over 8 or 16 buckets. Every pattern is in exactly one
// bucket, each bucket lists its IDs in the store's order, and patterns whose
// first N bytes have equal low nibbles share a bucket, so all patterns that
// can match at one position do.
struct Teddy {
  Teddy(std::shared_ptr<const Patterns> patterns, std::size_t bucket_count);
  std::string debug() const;

  std::shared_ptr<const Patterns> patterns;
  std::vector<std::vector<PatternID>> buckets;
  // Verification's first test, over all patterns.
  PrefixSet prefixes;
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
  std::string debug() const;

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

inline std::uint64_t load_word(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The first pattern of `bucket`, in bucket order, matching at `at` and ending
// at or before `end`.
inline std::optional<TeddyMatch> verify_bucket(const Teddy& teddy, std::size_t bucket,
                                               const std::uint8_t* at, const std::uint8_t* end) {
  const std::size_t room = static_cast<std::size_t>(end - at);
  for (PatternID id : teddy.buckets[bucket]) {
    const std::string& p = teddy.patterns->get(id);
    if (p.size() <= room &&
        bytes_equal(reinterpret_cast<const std::uint8_t*>(p.data()), at, p.size())) {
      return TeddyMatch{id, at, at + p.size()};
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
//
// When `kRoomForWords`, every candidate has at least 8 bytes before `end`,
// and a position is first tested against the prefix set, which needs no
// branch; its buckets are compared in full only when that test passes. So a
// chunk of many failing candidates costs about one unpredictable branch (the
// loop's exit) instead of one or more per candidate.
template <bool kFat, bool kRoomForWords>
ZK_ALWAYS_INLINE std::optional<TeddyMatch> verify_chunk(const Teddy& teddy, std::uint32_t positions,
                                                        const std::uint8_t* bucket_bytes,
                                                        const std::uint8_t* first,
                                                        const std::uint8_t* end) {
  while (positions != 0) {
    const unsigned i = static_cast<unsigned>(std::countr_zero(positions));
    positions &= positions - 1;
    if constexpr (kRoomForWords) {
      if (!teddy.prefixes.may_contain(load_word(first + i))) [[likely]] continue;
    }
    unsigned buckets = bucket_bytes[i];
    if constexpr (kFat) buckets |= unsigned{bucket_bytes[16 + i]} << 8;
    do {
      const unsigned bucket = static_cast<unsigned>(std::countr_zero(buckets));
      if (auto m = verify_bucket(teddy, bucket, first + i, end)) return m;
      buckets &= buckets - 1;
    } while (buckets != 0);
  }
  return std::nullopt;
}

}  // namespace zk::literal::packed::teddy
