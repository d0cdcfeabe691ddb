/*
 * Evaluates the Unicode word assertions, marks the bytes each assertion depends on, and formats
 * the matcher. The Unicode tests decode the code point on one or both sides of the position and
 * reduce it to word or not word. The negated and half forms check for invalid encodings before
 * that step, because afterwards an invalid side looks like any non-word side.
 */
#include "regex/util/look.h"

#include "platform/fatal.h"
#include "regex/syntax/unicode/lookup.h"
#include "regex/util/decode.h"
#include "regex/util/escape.h"

namespace zk::regex::util {

namespace detail {

void fatal_look_position(std::size_t at, std::size_t len) {
  platform::fatal_internal_error("look-around position " + std::to_string(at) + " is beyond the haystack of length " +
                                 std::to_string(len));
}

}  // namespace detail

namespace {

// Whether the decoded side is a Unicode word character (none and invalid
// are not). The word-character lookup cannot fail in this program.
bool is_word(Utf8Decoded side) { return side.is_char() && syntax::unicode::is_word_char(side.ch); }

}  // namespace

bool LookMatcher::is_word_unicode(std::span<const std::uint8_t> h, std::size_t at) {
  return is_word(decode_utf8_backward(h, at)) != is_word(decode_utf8_forward(h, at));
}

// Not the plain inverse of `is_word_unicode`: at offset 1 of the bytes C3 A9 both sides are
// invalid and both tests are false. Without the early return, two non-word sides would compare
// equal and the assertion would hold inside the character.
bool LookMatcher::is_word_unicode_negate(std::span<const std::uint8_t> h, std::size_t at) {
  const Utf8Decoded before = decode_utf8_backward(h, at);
  const Utf8Decoded after = decode_utf8_forward(h, at);
  if (before.is_invalid() || after.is_invalid()) return false;
  return is_word(before) == is_word(after);
}

// Needs no separate check for invalid bytes, since it can hold only where a valid word character
// starts.
bool LookMatcher::is_word_start_unicode(std::span<const std::uint8_t> h, std::size_t at) {
  return !is_word(decode_utf8_backward(h, at)) && is_word(decode_utf8_forward(h, at));
}

bool LookMatcher::is_word_end_unicode(std::span<const std::uint8_t> h, std::size_t at) {
  return is_word(decode_utf8_backward(h, at)) && !is_word(decode_utf8_forward(h, at));
}

// Only the side before matters; at offset 0 it is none, which is not a word, so the assertion
// holds.
bool LookMatcher::is_word_start_half_unicode(std::span<const std::uint8_t> h, std::size_t at) {
  const Utf8Decoded before = decode_utf8_backward(h, at);
  if (before.is_invalid()) return false;
  return !is_word(before);
}

bool LookMatcher::is_word_end_half_unicode(std::span<const std::uint8_t> h, std::size_t at) {
  const Utf8Decoded after = decode_utf8_forward(h, at);
  if (after.is_invalid()) return false;
  return !is_word(after);
}

void LookMatcher::mark_byte_classes(Look look, ByteClassSet& set) const {
  switch (look) {
    // These two depend on the position alone, so no byte has to be told apart.
    case Look::Start:
    case Look::End: return;
    case Look::StartLF:
    case Look::EndLF: set.set_range(line_terminator_, line_terminator_); return;
    case Look::StartCRLF:
    case Look::EndCRLF:
      // CR and LF go in as two ranges because the CRLF tests treat them differently.
      set.set_range('\r', '\r');
      set.set_range('\n', '\n');
      return;
    case Look::WordAscii:
    case Look::WordAsciiNegate:
    case Look::WordUnicode:
    case Look::WordUnicodeNegate:
    case Look::WordStartAscii:
    case Look::WordEndAscii:
    case Look::WordStartUnicode:
    case Look::WordEndUnicode:
    case Look::WordStartHalfAscii:
    case Look::WordEndHalfAscii:
    case Look::WordStartHalfUnicode:
    case Look::WordEndHalfUnicode: {
      // Each maximal run of bytes of equal ASCII word-ness is one range.
      unsigned start = 0;
      // `b` runs to 256 to close the last run, and that test must come first, since 256 cast to a
      // byte is 0. The first runs are 0x00-0x2F, 0x30-0x39 (the digits) and 0x3A-0x40; the ninth
      // and last is 0x7B-0xFF.
      for (unsigned b = 1; b <= 256; ++b) {
        if (b == 256 || is_word_byte(static_cast<std::uint8_t>(b)) != is_word_byte(static_cast<std::uint8_t>(start))) {
          set.set_range(static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(b - 1));
          start = b;
        }
      }
      return;
    }
  }
}

std::string LookMatcher::debug() const {
  std::string out = "LookMatcher { line_terminator: ";
  append_escaped_byte(out, line_terminator_);
  out += " }";
  return out;
}

}  // namespace zk::regex::util
