// The prefilter of the two-way search and the per-search state that decides
// whether it still pays for itself.
//
// The prefilter jumps to the next position where both bytes of the needle's
// rare pair sit as an occurrence there would put them (packed-pair candidate
// scan), or, for a haystack too short for the vectors, to the next position
// that the rarest needle byte allows (an 8-byte-word scan). Each candidate is
// only a position before which no occurrence starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "literal/memmem/packedpair.h"

namespace zk::literal::memmem {

// Immutable after building; shared by all threads.
class SubstringPrefilter {
 public:
  // A prefilter over the 16-byte finder and, when `pair32` is given (the
  // processor has AVX2), the 32-byte one; `rare_byte` is the needle byte at
  // `rare_byte_offset`, the pair's first position.
  SubstringPrefilter(const packedpair::Finder& pair16,
                     const std::optional<packedpair::Finder>& pair32, std::uint8_t rare_byte,
                     std::uint8_t rare_byte_offset);

  // The offset in `haystack` of the next candidate, or none when no
  // occurrence can start in it.
  std::optional<std::size_t> find(std::span<const std::uint8_t> haystack) const;

  const packedpair::Finder& pair16() const { return pair16_; }
  const std::optional<packedpair::Finder>& pair32() const { return pair32_; }
  std::uint8_t rare_byte() const { return rare_byte_; }
  std::uint8_t rare_byte_offset() const { return rare_byte_offset_; }

 private:
  packedpair::Finder pair16_;
  std::optional<packedpair::Finder> pair32_;
  std::uint8_t rare_byte_;
  std::uint8_t rare_byte_offset_;
};

// The first occurrence of `byte` in [haystack, haystack + len), by a scan over
// 8-byte words, or none.
std::optional<std::size_t> find_byte_by_words(std::uint8_t byte, const std::uint8_t* haystack,
                                              std::size_t len);

// Whether the prefilter is still worth calling within one search. Owned by
// one search, on its caller's stack; never stored in a finder.
//
// After 50 calls the prefilter must have skipped 8 bytes per call on average,
// or it is dropped for the rest of the search.
class PrefilterSkipState {
 public:
  PrefilterSkipState() = default;
  // A state that has already counted `use_count` calls skipping
  // `skipped_bytes` in all.
  PrefilterSkipState(std::uint32_t use_count, std::uint32_t skipped_bytes)
      : use_count_(use_count), skipped_bytes_(skipped_bytes) {}

  // Whether to call the prefilter now; drops it for good when it skips too
  // little.
  bool is_effective() {
    if (use_count_ == 0) return false;
    // In 64 bits: 8 x (use_count - 1) does not fit in 32 once a search of
    // several gigabytes has made 2^29 calls.
    if (use_count_ >= 51 &&
        std::uint64_t{skipped_bytes_} < 8 * (std::uint64_t{use_count_} - 1)) {
      use_count_ = 0;
      return false;
    }
    return true;
  }

  // Records one call that skipped `skipped` bytes (the candidate offset, or
  // the length scanned when there was none). Both counts saturate: a count of
  // calls that wrapped to 0 would drop an effective prefilter.
  void record(std::uint64_t skipped) {
    if (use_count_ != UINT32_MAX) use_count_ += 1;
    const std::uint64_t total = std::uint64_t{skipped_bytes_} + skipped;
    skipped_bytes_ = total >= UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(total);
  }

  std::uint32_t use_count() const { return use_count_; }
  std::uint32_t skipped_bytes() const { return skipped_bytes_; }

 private:
  std::uint32_t use_count_ = 1;
  std::uint32_t skipped_bytes_ = 0;
};

}  // namespace zk::literal::memmem
