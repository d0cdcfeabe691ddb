// Rabin-Karp substring search for haystacks too short for the vector search.
//
// The fingerprint of a byte string b[0..n) is the sum of b[i] * 2^(n-1-i)
// modulo 2^32. The search rolls the fingerprint of an n-byte window along
// the haystack, one byte per step, and compares bytes only where the
// fingerprints agree. It needs no set-up beyond the needle's fingerprint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zk::literal::memmem::rabinkarp {

// The needle's fingerprint and 2^(n-1) modulo 2^32. Immutable after building.
class Finder {
 public:
  // The fingerprint of `needle` (0 and 1 for the empty needle).
  explicit Finder(std::span<const std::uint8_t> needle);

  // The offset of the leftmost occurrence of `needle` (the bytes this finder
  // was built from) in `haystack`, or none. An empty needle matches at 0.
  std::optional<std::size_t> find(std::span<const std::uint8_t> haystack,
                                  std::span<const std::uint8_t> needle) const;

  std::uint32_t hash() const { return hash_; }
  std::uint32_t hash_2pow() const { return hash_2pow_; }

  // "Finder { hash: Hash(H), hash_2pow: P }".
  std::string debug() const;

 private:
  std::uint32_t hash_ = 0;
  std::uint32_t hash_2pow_ = 1;
};

}  // namespace zk::literal::memmem::rabinkarp
