// UTF-8 byte-range sequences of a range of Unicode scalar values.
//
// A byte-oriented matcher cannot test a scalar value directly: it sees the
// one to four bytes of its UTF-8 encoding. `Utf8Sequences` splits an
// inclusive scalar-value range into an ordered list of `Utf8Sequence`s, each
// one to four byte ranges matched one byte each, such that a byte string is
// the encoding of a value in the range exactly when it matches one of them.
// Surrogates (U+D800..U+DFFF) are never encoded. The sequences come out in
// ascending order of the values they cover and never overlap.
//
// The range is split on the encoded-length boundaries (0x7F, 0x7FF, 0xFFFF)
// and then on the continuation-byte boundaries (the low 6, 12 and 18 bits)
// until both ends of a piece encode to byte strings whose bytes, position by
// position, bound exactly the piece. The iterator keeps the pieces still to
// be split on a small heap stack; each sequence is returned by value.
//
// Also here: the small UTF-8 encoder and decoder shared by the syntax layer
// (header-only).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zk::regex::syntax::utf8 {

// Whether `c` is a Unicode scalar value (at most U+10FFFF, not a surrogate).
constexpr bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The length (1 to 4) of the UTF-8 encoding of scalar value `c`.
constexpr std::size_t utf8_len(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 encoding of scalar value `c` to `out` and returns its
// length. `c` must be a scalar value.
inline std::size_t encode_utf8(char32_t c, std::uint8_t out[4]) {
  if (c < 0x80) {
    out[0] = static_cast<std::uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
  out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

// Appends the UTF-8 encoding of scalar value `c` to `out`.
inline void append_utf8(char32_t c, std::vector<std::uint8_t>& out) {
  std::uint8_t buf[4];
  std::size_t n = encode_utf8(c, buf);
  out.insert(out.end(), buf, buf + n);
}

// One decoded character: its scalar value and the length of its encoding.
struct DecodedChar {
  char32_t value;
  std::size_t len;
};

// Decodes the first character of `bytes`: nothing when `bytes` is empty or
// does not start with a valid, shortest-form encoding of a scalar value.
inline std::optional<DecodedChar> decode_utf8(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  std::uint8_t b0 = bytes[0];
  if (b0 < 0x80) return DecodedChar{b0, 1};
  std::size_t len;
  char32_t value;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  if (value < min || !is_scalar_value(value)) return std::nullopt;
  return DecodedChar{value, len};
}

// The length of the longest prefix of `bytes` that is valid UTF-8.
inline std::size_t valid_utf8_prefix_len(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::optional<DecodedChar> c = decode_utf8(bytes.subspan(at));
    if (!c) break;
    at += c->len;
  }
  return at;
}

// Whether `bytes` is entirely valid UTF-8.
inline bool is_valid_utf8(std::span<const std::uint8_t> bytes) { return valid_utf8_prefix_len(bytes) == bytes.size(); }

// An inclusive byte range.
struct Utf8Range {
  std::uint8_t start;
  std::uint8_t end;

  bool matches(std::uint8_t b) const { return start <= b && b <= end; }
  bool operator==(const Utf8Range&) const = default;
};

// One to four byte ranges, the range of the encoding's first byte first.
class Utf8Sequence {
 public:
  // The sequence of the `len` (1 to 4) ranges given.
  Utf8Sequence(std::span<const Utf8Range> ranges);

  // The number of ranges (1 to 4).
  std::size_t len() const { return len_; }
  // The ranges in order.
  std::span<const Utf8Range> ranges() const { return {ranges_.data(), len_}; }
  const Utf8Range& operator[](std::size_t i) const { return ranges_[i]; }

  // Reverses the order of the ranges in place (for reverse automata).
  void reverse();

  // Whether `bytes` has exactly `len()` bytes, each in its range.
  bool matches(std::span<const std::uint8_t> bytes) const;

  bool operator==(const Utf8Sequence& other) const;

 private:
  std::array<Utf8Range, 4> ranges_{};
  std::size_t len_;
};

// The debug text of a sequence, e.g. "[E2][82][AC]" or "[C2-DF][80-BF]".
std::string debug(const Utf8Sequence& seq);

// The sequences of one inclusive scalar-value range, in ascending order.
// Both ends must be scalar values; a range whose start exceeds its end
// yields nothing.
class Utf8Sequences {
 public:
  Utf8Sequences(char32_t start, char32_t end);

  // The next sequence, or nothing when the range is exhausted.
  std::optional<Utf8Sequence> next();

 private:
  struct ScalarRange {
    std::uint32_t start;
    std::uint32_t end;
  };
  std::vector<ScalarRange> stack_;
};

}  // namespace zk::regex::syntax::utf8
