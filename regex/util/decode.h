// Decoding of the one UTF-8 encoded code point on either side of a position,
// for the Unicode word-boundary assertions.
//
// Forward, the code point starting at the position; backward, the one
// ending just before it. Each answer is none (the haystack edge), invalid
// (a cut, overlong, surrogate or otherwise malformed encoding) or a code
// point. Both look at no more than four bytes on their side of the position
// and never allocate. Invalid UTF-8 is not an error here: the assertions
// treat it as a side that is not a word, or as making them false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zk::regex::util {

// The outcome of decoding one code point next to a position.
struct Utf8Decoded {
  enum class Kind : std::uint8_t { None, Invalid, Char };

  Kind kind = Kind::None;
  char32_t ch = 0;  // the code point, for `Char` only

  static constexpr Utf8Decoded none() { return {Kind::None, 0}; }
  static constexpr Utf8Decoded invalid() { return {Kind::Invalid, 0}; }
  static constexpr Utf8Decoded of(char32_t ch) { return {Kind::Char, ch}; }
  constexpr bool is_none() const { return kind == Kind::None; }
  constexpr bool is_invalid() const { return kind == Kind::Invalid; }
  constexpr bool is_char() const { return kind == Kind::Char; }
  constexpr bool operator==(const Utf8Decoded&) const = default;
};

// The code point that starts at `at`: none when `at` is the haystack end,
// invalid when the bytes there are no valid encoding (a continuation byte,
// 0xF8-0xFF, too few bytes left, an overlong form, a surrogate or a value
// above U+10FFFF). `at` must be at most the haystack length.
Utf8Decoded decode_utf8_forward(std::span<const std::uint8_t> haystack, std::size_t at);

// The code point that ends just before `at`: none at 0. It steps back over
// up to three continuation bytes to a leading byte and decodes forward from
// there with the bytes before `at` only; more continuation bytes than that,
// or an invalid encoding, give invalid. Bytes between the end of the decoded
// code point and `at` are not looked at (a letter followed by a stray
// continuation byte decodes as the letter). `at` must be at most the
// haystack length.
Utf8Decoded decode_utf8_backward(std::span<const std::uint8_t> haystack, std::size_t at);

}  // namespace zk::regex::util
