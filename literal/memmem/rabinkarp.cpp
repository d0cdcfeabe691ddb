// Rabin-Karp over one needle: the fingerprint sum of b[i] * 2^(n-1-i) modulo
// 2^32, rolled one byte per step, with bytes compared only where the
// fingerprints agree.
#include "literal/memmem/rabinkarp.h"

#include "literal/memmem/bytes.h"

namespace zk::literal::memmem::rabinkarp {

namespace {

std::uint32_t fingerprint(const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t hash = 0;
  for (std::size_t i = 0; i < n; ++i) hash = (hash << 1) + bytes[i];
  return hash;
}

}  // namespace

Finder::Finder(std::span<const std::uint8_t> needle) {
  hash_ = fingerprint(needle.data(), needle.size());
  for (std::size_t i = 1; i < needle.size(); ++i) hash_2pow_ <<= 1;
}

std::optional<std::size_t> Finder::find(std::span<const std::uint8_t> haystack,
                                        std::span<const std::uint8_t> needle) const {
  const std::size_t n = needle.size();
  if (n > haystack.size()) return std::nullopt;
  const std::uint8_t* hay = haystack.data();
  const std::size_t last = haystack.size() - n;
  std::uint32_t hash = fingerprint(hay, n);
  for (std::size_t cur = 0;; ++cur) {
    if (hash == hash_ && bytes_equal(hay + cur, needle.data(), n)) return cur;
    if (cur >= last) return std::nullopt;
    hash = ((hash - hash_2pow_ * hay[cur]) << 1) + hay[cur + n];
  }
}

std::string Finder::debug() const {
  return "Finder { hash: Hash(" + std::to_string(hash_) +
         "), hash_2pow: " + std::to_string(hash_2pow_) + " }";
}

}  // namespace zk::literal::memmem::rabinkarp
