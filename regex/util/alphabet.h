// The byte alphabet of the regex automata: `ByteSet` (a plain set of bytes,
// the DFAs' quit set), `ByteClassSet` (class boundaries), `ByteClasses` (the
// map of each byte to its equivalence class) and `InputUnit` (a byte or the
// end-of-input marker).
//
// Bytes that no transition and no assertion tells apart share a class, so a
// DFA row needs one entry per class rather than per byte. Classes come from a
// boundary set: byte b in the set means a new class starts at b + 1, so
// classes are contiguous byte ranges numbered in byte order from 0, and the
// class of byte 255 is the largest. The alphabet adds one unit for the end of
// input, numbered after the last class: at most 257 units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zk::regex::util {

// 256 bits, one per byte value.
struct ByteSetBits {
  std::array<std::uint64_t, 4> words{};

  constexpr bool operator==(const ByteSetBits&) const = default;
};

// A set of bytes, empty by default.
class ByteSet {
 public:
  constexpr ByteSet() = default;
  static constexpr ByteSet empty() { return ByteSet(); }

  constexpr void add(std::uint8_t byte) { bits_.words[byte >> 6] |= std::uint64_t{1} << (byte & 63); }
  // Adds every byte from `start` to `end` inclusive.
  constexpr void add_all(std::uint8_t start, std::uint8_t end) {
    for (unsigned b = start; b <= end; ++b) add(static_cast<std::uint8_t>(b));
  }
  constexpr bool contains(std::uint8_t byte) const { return (bits_.words[byte >> 6] >> (byte & 63)) & 1; }
  constexpr bool is_empty() const {
    return (bits_.words[0] | bits_.words[1] | bits_.words[2] | bits_.words[3]) == 0;
  }
  constexpr const ByteSetBits& bits() const { return bits_; }

  // "ByteSet { bits: {10, 13} }": the members in ascending decimal.
  std::string debug() const;

  constexpr bool operator==(const ByteSet&) const = default;

 private:
  ByteSetBits bits_;
};

// One unit of input: a byte, or the end-of-input marker (EOI) carrying the
// number of byte classes of its alphabet.
class InputUnit {
 public:
  static constexpr InputUnit from_u8(std::uint8_t byte) { return InputUnit(byte, false); }
  // The end-of-input unit of an alphabet of `num_byte_classes` classes; more
  // than 256 stops the program ("max number of byte-based equivalent classes
  // is 256, but got {n}").
  static InputUnit eoi(std::size_t num_byte_classes);

  constexpr bool is_eoi() const { return eoi_; }
  // The byte; none for EOI.
  constexpr std::optional<std::uint8_t> as_u8() const {
    if (eoi_) return std::nullopt;
    return static_cast<std::uint8_t>(value_);
  }
  constexpr bool is_byte(std::uint8_t byte) const { return !eoi_ && value_ == byte; }
  // The byte's value, or for EOI the number of classes it carries.
  constexpr std::size_t as_usize() const { return value_; }

  // "EOI", or the escaped byte.
  std::string debug() const;

  constexpr bool operator==(const InputUnit&) const = default;

 private:
  constexpr InputUnit(std::uint16_t value, bool eoi) : value_(value), eoi_(eoi) {}

  std::uint16_t value_;
  bool eoi_;
};

class ByteClasses;

// The class boundary set: byte b is in it when a new class starts at b + 1.
// Empty by default (one class for all bytes); a copy is an independent set,
// so a DFA builder can add its own boundaries to the NFA's.
class ByteClassSet {
 public:
  constexpr ByteClassSet() = default;
  static constexpr ByteClassSet empty() { return ByteClassSet(); }

  // Puts the bytes `start` to `end` inclusive into classes of their own
  // side: adds the boundary `start - 1` (when `start` > 0) and `end`.
  constexpr void set_range(std::uint8_t start, std::uint8_t end) {
    if (start > 0) bits_.add(static_cast<std::uint8_t>(start - 1));
    bits_.add(end);
  }
  // Whether a new class starts after `byte`.
  constexpr bool contains(std::uint8_t byte) const { return bits_.contains(byte); }

  // The classes of this boundary set: class 0 for byte 0, and the class
  // number grows by one after each boundary below 255.
  ByteClasses byte_classes() const;

  // "ByteClassSet { bits: {...} }".
  std::string debug() const;

  constexpr bool operator==(const ByteClassSet&) const = default;

 private:
  ByteSet bits_;
};

// The map of every byte to its class.
class ByteClasses {
 public:
  // Every byte its own class.
  ByteClasses() {
    for (unsigned b = 0; b < 256; ++b) classes_[b] = static_cast<std::uint8_t>(b);
  }
  static ByteClasses singletons() { return ByteClasses(); }
  // The classes of a boundary set (as `ByteClassSet::byte_classes`).
  static ByteClasses from_set(const ByteClassSet& set);
  // The classes stored in `map` (the class of each byte), as a loaded DFA
  // carries them; the caller has checked them.
  static ByteClasses from_bytes(const std::array<std::uint8_t, 256>& map) {
    ByteClasses classes;
    classes.classes_ = map;
    return classes;
  }
  // The class of each byte.
  const std::array<std::uint8_t, 256>& as_bytes() const { return classes_; }

  // The class of `byte`.
  std::uint8_t get(std::uint8_t byte) const { return classes_[byte]; }
  // The class of a unit: the byte's class, or for EOI the number it carries.
  std::size_t get_by_unit(InputUnit unit) const {
    if (unit.is_eoi()) return unit.as_usize();
    return classes_[unit.as_usize()];
  }
  // The number of units: every class plus the end of input (2 to 257).
  std::size_t alphabet_len() const { return std::size_t{classes_[255]} + 2; }
  // The smallest k with 2^k >= `alphabet_len`.
  std::size_t stride2() const;
  // Whether every byte is its own class.
  bool is_singleton() const { return classes_[255] == 255; }
  // The end-of-input unit of this alphabet (it carries alphabet_len - 1).
  InputUnit eoi() const { return InputUnit::eoi(alphabet_len() - 1); }

  // The classes in ascending order, each as the unit of its first byte,
  // then the end-of-input unit. Allocation-free.
  class Representatives {
   public:
    class Iterator {
     public:
      Iterator(const ByteClasses* classes, std::size_t next) : classes_(classes), next_(next) {}
      InputUnit operator*() const {
        if (next_ == 256) return classes_->eoi();
        return InputUnit::from_u8(static_cast<std::uint8_t>(next_));
      }
      Iterator& operator++();
      bool operator==(const Iterator& other) const { return next_ == other.next_; }

     private:
      const ByteClasses* classes_;
      std::size_t next_;  // a byte starting a class, 256 for EOI, 257 past the end
    };
    explicit Representatives(const ByteClasses* classes) : classes_(classes) {}
    Iterator begin() const { return Iterator(classes_, 0); }
    Iterator end() const { return Iterator(classes_, 257); }

   private:
    const ByteClasses* classes_;
  };
  Representatives representatives() const { return Representatives(this); }

  // The member bytes of the class of `unit`, ascending (none for EOI).
  std::vector<std::uint8_t> elements(InputUnit unit) const;
  // The maximal runs of consecutive member bytes of the class of `unit`,
  // ascending, as inclusive (first, last) pairs (none for EOI).
  std::vector<std::pair<std::uint8_t, std::uint8_t>> element_ranges(InputUnit unit) const;

  // "ByteClasses({singletons})" for singletons, else every class with its
  // byte runs and the EOI class last:
  // "ByteClasses(0 => [\x00-\t], 1 => [\n], 2 => [\x0B-\xFF], 3 => [EOI])".
  std::string debug() const;
  void append_debug(std::string& out) const;

  bool operator==(const ByteClasses&) const = default;

 private:
  std::array<std::uint8_t, 256> classes_{};
};

}  // namespace zk::regex::util
