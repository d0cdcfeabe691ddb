// A set of byte values: 256 bits in four 64-bit words, byte v being bit
// (v mod 64) of word (v div 64).
#pragma once

#include <array>
#include <cstdint>

namespace zk::matcher {

class ByteSet {
 public:
  // The empty set.
  constexpr ByteSet() = default;
  // The set with every byte value.
  static constexpr ByteSet full() {
    ByteSet set;
    set.words_ = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};
    return set;
  }

  constexpr void add(std::uint8_t byte) { words_[byte / 64] |= std::uint64_t{1} << (byte % 64); }
  constexpr void remove(std::uint8_t byte) { words_[byte / 64] &= ~(std::uint64_t{1} << (byte % 64)); }
  constexpr bool contains(std::uint8_t byte) const { return (words_[byte / 64] >> (byte % 64)) & 1; }
  constexpr bool is_empty() const { return (words_[0] | words_[1] | words_[2] | words_[3]) == 0; }
  // The four words, lowest byte values first.
  constexpr const std::array<std::uint64_t, 4>& words() const { return words_; }

  friend constexpr bool operator==(const ByteSet&, const ByteSet&) = default;

 private:
  std::array<std::uint64_t, 4> words_{};
};

}  // namespace zk::matcher
