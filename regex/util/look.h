// Evaluation of the eighteen look-around assertions at a position of a
// haystack, and the byte classes each assertion must be able to tell apart.
//
// A position is an offset between bytes, 0 to the haystack length. The
// whole haystack is given, not only the search span, so that assertions at
// the span's edges see the bytes around it. The line assertions compare one
// or two bytes; the ASCII word assertions take one load from a 256-entry
// table per side; the Unicode word assertions decode the code point on each
// side (at most four bytes each) and ask the Unicode word-character table.
// An invalid or cut encoding is a side that is not a word, and makes the
// negated and half Unicode assertions false next to it, so no empty match
// is ever reported inside one encoded code point through them.
//
// A `LookMatcher` is an immutable value (its line terminator) held by the
// NFA and shared by every thread; the tests keep no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "regex/syntax/hir/hir.h"
#include "regex/util/alphabet.h"

namespace zk::regex::util {

using syntax::hir::Look;
using syntax::hir::LookSet;

namespace detail {

// Whether each byte is an ASCII word byte: 0-9, A-Z, a-z and '_'.
inline constexpr std::array<bool, 256> kAsciiWordByte = [] {
  std::array<bool, 256> table{};
  for (unsigned b = '0'; b <= '9'; ++b) table[b] = true;
  for (unsigned b = 'A'; b <= 'Z'; ++b) table[b] = true;
  for (unsigned b = 'a'; b <= 'z'; ++b) table[b] = true;
  table['_'] = true;
  return table;
}();

// A position beyond the haystack: a caller's broken invariant.
[[noreturn]] void fatal_look_position(std::size_t at, std::size_t len);

}  // namespace detail

// Whether `byte` is an ASCII word byte (one table load).
constexpr bool is_word_byte(std::uint8_t byte) { return detail::kAsciiWordByte[byte]; }

class LookMatcher {
 public:
  // A matcher whose line terminator is the newline (0x0A).
  LookMatcher() = default;

  // The byte that `StartLF` and `EndLF` treat as the line terminator.
  void set_line_terminator(std::uint8_t byte) { line_terminator_ = byte; }
  std::uint8_t line_terminator() const { return line_terminator_; }

  // Whether `look` holds at position `at` of `haystack` (0 <= at <= length;
  // a larger `at` stops the program).
  bool holds(Look look, std::span<const std::uint8_t> haystack, std::size_t at) const {
    check(haystack, at);
    switch (look) {
      case Look::Start: return is_start(haystack, at);
      case Look::End: return is_end(haystack, at);
      case Look::StartLF: return is_start_lf(haystack, at);
      case Look::EndLF: return is_end_lf(haystack, at);
      case Look::StartCRLF: return is_start_crlf(haystack, at);
      case Look::EndCRLF: return is_end_crlf(haystack, at);
      case Look::WordAscii: return is_word_ascii(haystack, at);
      case Look::WordAsciiNegate: return is_word_ascii_negate(haystack, at);
      case Look::WordUnicode: return is_word_unicode(haystack, at);
      case Look::WordUnicodeNegate: return is_word_unicode_negate(haystack, at);
      case Look::WordStartAscii: return is_word_start_ascii(haystack, at);
      case Look::WordEndAscii: return is_word_end_ascii(haystack, at);
      case Look::WordStartUnicode: return is_word_start_unicode(haystack, at);
      case Look::WordEndUnicode: return is_word_end_unicode(haystack, at);
      case Look::WordStartHalfAscii: return is_word_start_half_ascii(haystack, at);
      case Look::WordEndHalfAscii: return is_word_end_half_ascii(haystack, at);
      case Look::WordStartHalfUnicode: return is_word_start_half_unicode(haystack, at);
      case Look::WordEndHalfUnicode: return is_word_end_half_unicode(haystack, at);
    }
    return false;
  }

  // Adds to `set` the byte ranges that `look` depends on: the line
  // terminator for the LF anchors, CR and LF for the CRLF anchors, and the
  // nine runs of equal ASCII word-ness for every word assertion (the DFAs
  // do not evaluate Unicode word boundaries byte by byte).
  void mark_byte_classes(Look look, ByteClassSet& set) const;

  // The tests of the single kinds. Each requires 0 <= at <= length, which
  // `holds` checks; engines that call them directly ask only for positions
  // inside the haystack.
  static bool is_start(std::span<const std::uint8_t>, std::size_t at) { return at == 0; }
  static bool is_end(std::span<const std::uint8_t> h, std::size_t at) { return at == h.size(); }
  bool is_start_lf(std::span<const std::uint8_t> h, std::size_t at) const {
    return at == 0 || h[at - 1] == line_terminator_;
  }
  bool is_end_lf(std::span<const std::uint8_t> h, std::size_t at) const {
    return at == h.size() || h[at] == line_terminator_;
  }
  static bool is_start_crlf(std::span<const std::uint8_t> h, std::size_t at) {
    if (at == 0 || h[at - 1] == '\n') return true;
    return h[at - 1] == '\r' && (at == h.size() || h[at] != '\n');
  }
  static bool is_end_crlf(std::span<const std::uint8_t> h, std::size_t at) {
    if (at == h.size() || h[at] == '\r') return true;
    return h[at] == '\n' && (at == 0 || h[at - 1] != '\r');
  }
  static bool is_word_ascii(std::span<const std::uint8_t> h, std::size_t at) {
    return word_before_ascii(h, at) != word_after_ascii(h, at);
  }
  static bool is_word_ascii_negate(std::span<const std::uint8_t> h, std::size_t at) {
    return word_before_ascii(h, at) == word_after_ascii(h, at);
  }
  static bool is_word_start_ascii(std::span<const std::uint8_t> h, std::size_t at) {
    return !word_before_ascii(h, at) && word_after_ascii(h, at);
  }
  static bool is_word_end_ascii(std::span<const std::uint8_t> h, std::size_t at) {
    return word_before_ascii(h, at) && !word_after_ascii(h, at);
  }
  static bool is_word_start_half_ascii(std::span<const std::uint8_t> h, std::size_t at) {
    return !word_before_ascii(h, at);
  }
  static bool is_word_end_half_ascii(std::span<const std::uint8_t> h, std::size_t at) {
    return !word_after_ascii(h, at);
  }
  static bool is_word_unicode(std::span<const std::uint8_t> h, std::size_t at);
  static bool is_word_unicode_negate(std::span<const std::uint8_t> h, std::size_t at);
  static bool is_word_start_unicode(std::span<const std::uint8_t> h, std::size_t at);
  static bool is_word_end_unicode(std::span<const std::uint8_t> h, std::size_t at);
  static bool is_word_start_half_unicode(std::span<const std::uint8_t> h, std::size_t at);
  static bool is_word_end_half_unicode(std::span<const std::uint8_t> h, std::size_t at);

  // "LookMatcher { line_terminator: \n }".
  std::string debug() const;

  bool operator==(const LookMatcher&) const = default;

 private:
  static void check(std::span<const std::uint8_t> h, std::size_t at) {
    if (at > h.size()) detail::fatal_look_position(at, h.size());
  }
  static bool word_before_ascii(std::span<const std::uint8_t> h, std::size_t at) {
    return at > 0 && is_word_byte(h[at - 1]);
  }
  static bool word_after_ascii(std::span<const std::uint8_t> h, std::size_t at) {
    return at < h.size() && is_word_byte(h[at]);
  }

  std::uint8_t line_terminator_ = '\n';
};

}  // namespace zk::regex::util
