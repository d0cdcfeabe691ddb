// The two-way search's prefilter: a packed-pair candidate scan where the
// haystack is long enough for the vectors, else an 8-byte-word scan for the
// rarest needle byte; each candidate is a position before which no
// occurrence can start.
#include "literal/memmem/prefilter.h"

#include <cstring>

namespace zk::literal::memmem {

namespace {

constexpr std::uint64_t kLows = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether the 8 bytes at p hold a byte equal to the one repeated in `splat`.
inline bool word_holds(const std::uint8_t* p, std::uint64_t splat) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  const std::uint64_t y = word ^ splat;
  return ((y - kLows) & ~y & kHighs) != 0;
}

inline std::optional<std::size_t> scan_bytes(std::uint8_t byte, const std::uint8_t* haystack,
                                             std::size_t from, std::size_t len) {
  for (std::size_t i = from; i < len; ++i) {
    if (haystack[i] == byte) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> find_byte_by_words(std::uint8_t byte, const std::uint8_t* haystack,
                                              std::size_t len) {
  if (len < 8) return scan_bytes(byte, haystack, 0, len);
  const std::uint64_t splat = kLows * byte;
  if (word_holds(haystack, splat)) return scan_bytes(byte, haystack, 0, len);
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(haystack) % 8;
  std::size_t cur = 8 - misalignment;
  if (len <= 16) return scan_bytes(byte, haystack, cur, len);
  while (len - cur >= 16) {
    if (word_holds(haystack + cur, splat) || word_holds(haystack + cur + 8, splat)) break;
    cur += 16;
  }
  return scan_bytes(byte, haystack, cur, len);
}

SubstringPrefilter::SubstringPrefilter(const packedpair::Finder& pair16,
                                       const std::optional<packedpair::Finder>& pair32,
                                       std::uint8_t rare_byte, std::uint8_t rare_byte_offset)
    : pair16_(pair16), pair32_(pair32), rare_byte_(rare_byte), rare_byte_offset_(rare_byte_offset) {}

std::optional<std::size_t> SubstringPrefilter::find(std::span<const std::uint8_t> haystack) const {
  if (haystack.size() >= pair16_.min_haystack()) {
    if (pair32_ && haystack.size() >= pair32_->min_haystack()) {
      return pair32_->find_candidate(haystack);
    }
    return pair16_.find_candidate(haystack);
  }
  const std::optional<std::size_t> found =
      find_byte_by_words(rare_byte_, haystack.data(), haystack.size());
  if (!found) return std::nullopt;
  return *found >= rare_byte_offset_ ? *found - rare_byte_offset_ : 0;
}

}  // namespace zk::literal::memmem
