// Byte classes: a partition of the 256 byte values into contiguous ranges
// that no automaton transition tells apart, so tables can be indexed by class
// instead of by byte.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace zk::literal::aho_corasick {

// Class boundaries: bit b set means a boundary between bytes b and b + 1.
class ByteClassSet {
 public:
  // Makes `byte` a class of its own.
  void set_range_boundary(std::uint8_t byte) {
    if (byte > 0) bits_.set(byte - 1);
    bits_.set(byte);
  }
  bool boundary_after(std::uint8_t byte) const { return bits_.test(byte); }

 private:
  std::bitset<256> bits_;
};

class ByteClasses {
 public:
  // Every byte its own class.
  static ByteClasses singletons();
  static ByteClasses from_set(const ByteClassSet& set);

  std::uint8_t get(std::uint8_t byte) const { return classes_[byte]; }
  std::uint8_t operator[](std::uint8_t byte) const { return classes_[byte]; }
  // The number of classes, 1 to 256.
  std::uint32_t alphabet_len() const { return std::uint32_t{classes_[255]} + 1; }
  // The smallest k with 2^k >= alphabet_len.
  std::uint32_t stride2() const;
  bool is_singleton() const { return classes_[255] == 255; }
  // The first byte of every class in class order, for walking one
  // representative per class.
  std::uint8_t representative(std::uint32_t cls) const { return representatives_[cls]; }

  // "ByteClasses(<one-class-per-byte>)" or "ByteClasses(0 => [0-96], 1 => [97], ...)".
  std::string debug() const;

 private:
  void compute_representatives();

  std::array<std::uint8_t, 256> classes_{};
  std::array<std::uint8_t, 256> representatives_{};
};

}  // namespace zk::literal::aho_corasick
