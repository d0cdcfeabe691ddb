// Rabin-Karp over a packed pattern store: the fallback of the packed searcher
// for spans too short for its vector kernels, and its only method when
// forced.
//
// Every pattern is fingerprinted over its first `hash_len` bytes, `hash_len`
// being the shortest pattern length, and filed in one of 64 buckets by
// fingerprint, in match-priority order. The search rolls the fingerprint of
// the `hash_len` bytes at each haystack position and compares pattern bytes
// only when a bucket entry's full 64-bit fingerprint equals it. Patterns that
// share their first `hash_len` bytes share a bucket in priority order, so the
// first verified entry is the match the store's kind prefers. Immutable after
// construction; no allocation while searching.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "literal/packed/pattern.h"

namespace zk::literal::packed {

class RabinKarp {
 public:
  struct Entry {
    std::uint64_t hash;
    PatternID pattern;
  };
  static constexpr std::size_t kBuckets = 64;

  // Builds the table; the store must hold at least one non-empty pattern.
  explicit RabinKarp(std::shared_ptr<const Patterns> patterns);

  // The leftmost match starting at or after `at` and ending at or before
  // `haystack_len`, offsets counted from `haystack`.
  std::optional<util::Match> find_at(const std::uint8_t* haystack, std::size_t haystack_len,
                                             std::size_t at) const;

  std::uint64_t hash_len() const { return hash_len_; }
  // 2^(hash_len - 1) modulo 2^64.
  std::uint64_t hash_2pow() const { return hash_2pow_; }
  const std::array<std::vector<Entry>, kBuckets>& buckets() const { return buckets_; }

  std::uint64_t memory_usage() const;
  std::string debug() const;

 private:
  std::uint64_t hash(const std::uint8_t* bytes) const;

  std::shared_ptr<const Patterns> patterns_;
  std::array<std::vector<Entry>, kBuckets> buckets_;
  std::uint64_t hash_len_ = 0;
  std::uint64_t hash_2pow_ = 0;
};

}  // namespace zk::literal::packed
