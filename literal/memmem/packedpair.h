// Packed-pair substring search for needles of 2 or more bytes.
//
// Two rare needle bytes are chosen by their frequency rank, and each vector
// step compares the haystack at both of their offsets at once: lane k of the
// step is a candidate start only when both bytes sit where an occurrence
// starting at k would put them. A chunk of V positions (V = 16 or 32) is thus
// rejected with two loads, two compares and one mask test, and only the rare
// candidates are compared with the whole needle.
//
// Each finder has one vector width. The 16-byte kernels use SSE2, which every
// 64-bit x86 processor has; the 32-byte kernels are compiled for AVX2 and may
// be run only where the processor and the operating system support it.
// Immutable after building; shared by all threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zk::literal::memmem::packedpair {

// The two needle positions whose bytes the vector step compares. They
// always differ and are at most 254.
struct RarePair {
  std::uint8_t rare1_index = 0;
  std::uint8_t rare2_index = 1;
  friend bool operator==(const RarePair&, const RarePair&) = default;
};

// Chooses the pair by BYTE_FREQUENCY_RANKS among the first 255 positions:
// the rarest byte and the rarest byte different from it, the earliest
// position winning among equal ranks. `needle` has at least 2 bytes.
RarePair choose_rare_pair(std::span<const std::uint8_t> needle);

class Finder {
 public:
  // A finder of vector width `width` (16 or 32) for `needle` (at least 2
  // bytes) comparing the needle bytes at the positions of `pair`.
  Finder(std::span<const std::uint8_t> needle, RarePair pair, std::size_t width);

  // The offset of the leftmost occurrence of `needle` (the bytes this finder
  // was built from) in `haystack`. The haystack must hold at least
  // min_haystack() bytes: a shorter one is a broken invariant.
  std::optional<std::size_t> find(std::span<const std::uint8_t> haystack,
                                  std::span<const std::uint8_t> needle) const;

  // The offset of the first position where both rare bytes sit as an
  // occurrence there would put them, or none; every earlier position holds
  // no occurrence. Same precondition as find().
  std::optional<std::size_t> find_candidate(std::span<const std::uint8_t> haystack) const;

  std::size_t width() const { return width_; }
  std::uint8_t rare1_index() const { return rare1_index_; }
  std::uint8_t rare2_index() const { return rare2_index_; }
  std::uint8_t rare1_byte() const { return rare1_byte_; }
  std::uint8_t rare2_byte() const { return rare2_byte_; }
  // max(needle length, max(rare1_index, rare2_index) + width).
  std::uint64_t min_haystack() const { return min_haystack_; }

 private:
  void check_haystack(std::size_t haystack_len) const;

  std::uint64_t min_haystack_ = 0;
  std::uint8_t width_ = 16;
  std::uint8_t rare1_index_ = 0;
  std::uint8_t rare2_index_ = 1;
  // The bytes broadcast into every lane of the two comparison vectors.
  std::uint8_t rare1_byte_ = 0;
  std::uint8_t rare2_byte_ = 0;
};

// The vector bodies, callable directly by tests: sse2:: for 16-byte finders,
// avx2:: (which requires AVX2) for 32-byte ones. `haystack_len` is at least
// `finder.min_haystack()`.
namespace sse2 {
std::optional<std::size_t> find(const Finder& finder, const std::uint8_t* haystack,
                                std::size_t haystack_len, const std::uint8_t* needle,
                                std::size_t needle_len);
std::optional<std::size_t> find_candidate(const Finder& finder, const std::uint8_t* haystack,
                                          std::size_t haystack_len);
}  // namespace sse2
namespace avx2 {
std::optional<std::size_t> find(const Finder& finder, const std::uint8_t* haystack,
                                std::size_t haystack_len, const std::uint8_t* needle,
                                std::size_t needle_len);
std::optional<std::size_t> find_candidate(const Finder& finder, const std::uint8_t* haystack,
                                          std::size_t haystack_len);
}  // namespace avx2

}  // namespace zk::literal::memmem::packedpair
