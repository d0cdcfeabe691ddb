// Test support: a plain evaluation of the look-around assertions and the two
// decoders, written straight from their rules with no shared code, so the
// unit tests and the fuzz target can hold the matcher against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "regex/syntax/unicode/lookup.h"
#include "regex/util/decode.h"
#include "regex/util/look.h"

namespace zk::regex::util::reference {

// Covers the bit pattern 10xxxxxx, which continues an encoding and cannot start one.
inline bool is_cont(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// Decodes the code point starting at `at`, looking at bytes before `limit`.
inline Utf8Decoded decode_from(std::span<const std::uint8_t> h, std::size_t at, std::size_t limit) {
  // Nothing left to read is none, not invalid. This also keeps limit - at below from wrapping.
  if (at >= limit) return Utf8Decoded::none();
  const std::uint8_t b = h[at];
  if (b < 0x80) return Utf8Decoded::of(b);
  // 0xC0, 0xC1 and 0xF5 to 0xF7 pass here and are caught later by the checks on the value.
  if (is_cont(b) || b >= 0xF8) return Utf8Decoded::invalid();
  std::size_t len;
  std::uint32_t value;
  if (b >= 0xF0) {
    len = 4;
    value = b - 0xF0u;
  } else if (b >= 0xE0) {
    len = 3;
    value = b - 0xE0u;
  } else {
    len = 2;
    value = b - 0xC0u;
  }
  // An encoding cut off by limit is invalid. Returning here also keeps the loop's reads below
  // limit.
  if (limit - at < len) return Utf8Decoded::invalid();
  for (std::size_t i = 1; i < len; ++i) {
    if (!is_cont(h[at + i])) return Utf8Decoded::invalid();
    // Each continuation byte adds six low bits: E2 82 AC gives 2, then 2 * 64 + 2 = 130, then 130
    // * 64 + 44 = 8364, which is U+20AC.
    value = value * 64 + (h[at + i] - 0x80u);
  }
  // Indexed by encoded length. A smaller value is overlong: C0 AF yields 0x2F, below 0x80.
  const std::uint32_t shortest_min[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < shortest_min[len]) return Utf8Decoded::invalid();
  if (value >= 0xD800 && value <= 0xDFFF) return Utf8Decoded::invalid();
  if (value > 0x10FFFF) return Utf8Decoded::invalid();
  return Utf8Decoded::of(value);
}

inline Utf8Decoded forward(std::span<const std::uint8_t> h, std::size_t at) { return decode_from(h, at, h.size()); }

// Steps back over at most three continuation bytes to a lead byte, then decodes forward with `at`
// as the limit. Bytes left between that character and `at` are not looked at, so 61 80 read back
// from 2 gives 'a'.
inline Utf8Decoded backward(std::span<const std::uint8_t> h, std::size_t at) {
  if (at == 0) return Utf8Decoded::none();
  const std::size_t lower = at >= 4 ? at - 4 : 0;
  std::size_t i = at - 1;
  while (is_cont(h[i]) && i > lower) --i;
  if (is_cont(h[i])) return Utf8Decoded::invalid();
  return decode_from(h, i, at);
}

inline bool ascii_word(std::uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

// None and invalid both count as no word character, so assertions that must tell them apart check
// is_invalid themselves.
inline bool unicode_word(Utf8Decoded d) { return d.is_char() && syntax::unicode::is_word_char(d.ch); }

// Whether `look` holds at `at`, by the table of rules.
inline bool holds(Look look, std::uint8_t terminator, std::span<const std::uint8_t> h, std::size_t at) {
  const std::size_t n = h.size();
  const bool before = at > 0 && ascii_word(h[at - 1]);
  const bool after = at < n && ascii_word(h[at]);
  const Utf8Decoded back = backward(h, at);
  const Utf8Decoded fwd = forward(h, at);
  const bool ubefore = unicode_word(back);
  const bool uafter = unicode_word(fwd);
  switch (look) {
    case Look::Start: return at == 0;
    case Look::End: return at == n;
    case Look::StartLF: return at == 0 || h[at - 1] == terminator;
    case Look::EndLF: return at == n || h[at] == terminator;
    case Look::StartCRLF:
      // The terminator plays no part here. In 61 0D 0A 62, position 2 fails because it splits the
      // pair, while position 3 holds.
      return at == 0 || h[at - 1] == 0x0A || (h[at - 1] == 0x0D && (at == n || h[at] != 0x0A));
    case Look::EndCRLF: return at == n || h[at] == 0x0D || (h[at] == 0x0A && (at == 0 || h[at - 1] != 0x0D));
    case Look::WordAscii: return before != after;
    case Look::WordAsciiNegate: return before == after;
    case Look::WordStartAscii: return !before && after;
    case Look::WordEndAscii: return before && !after;
    case Look::WordStartHalfAscii: return !before;
    case Look::WordEndHalfAscii: return !after;
    case Look::WordUnicode: return ubefore != uafter;
    case Look::WordUnicodeNegate:
      // An invalid neighbour rules the assertion out, so beside a lone 0xFF neither WordUnicode
      // nor its negation holds.
      if (at > 0 && back.is_invalid()) return false;
      if (at < n && fwd.is_invalid()) return false;
      return ubefore == uafter;
    case Look::WordStartUnicode: return !ubefore && uafter;
    case Look::WordEndUnicode: return ubefore && !uafter;
    case Look::WordStartHalfUnicode:
      if (at == 0) return true;
      if (back.is_invalid()) return false;
      return !ubefore;
    case Look::WordEndHalfUnicode:
      if (at == n) return true;
      if (fwd.is_invalid()) return false;
      return !uafter;
  }
  // Reached only when look is not exactly one of the kinds above, such as a combination of bits.
  return false;
}

// Every kind, in bit order.
inline std::vector<Look> all_looks() {
  std::vector<Look> looks;
  for (unsigned bit = 0; bit < 18; ++bit) looks.push_back(static_cast<Look>(1u << bit));
  return looks;
}

}  // namespace zk::regex::util::reference
