#include "regex/util/decode.h"

#include <optional>

#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::util {

namespace {

constexpr bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The syntax layer's decoder refuses exactly what is invalid here: bytes
// that start no encoding, too few bytes, bad continuations, overlong forms,
// surrogates and values above U+10FFFF.
Utf8Decoded decode_at(std::span<const std::uint8_t> bytes) {
  std::optional<syntax::utf8::DecodedChar> decoded = syntax::utf8::decode_utf8(bytes);
  if (!decoded) return Utf8Decoded::invalid();
  return Utf8Decoded::of(decoded->value);
}

}  // namespace

Utf8Decoded decode_utf8_forward(std::span<const std::uint8_t> haystack, std::size_t at) {
  if (at >= haystack.size()) return Utf8Decoded::none();
  if (haystack[at] < 0x80) return Utf8Decoded::of(haystack[at]);
  return decode_at(haystack.subspan(at));
}

Utf8Decoded decode_utf8_backward(std::span<const std::uint8_t> haystack, std::size_t at) {
  if (at == 0) return Utf8Decoded::none();
  if (haystack[at - 1] < 0x80) return Utf8Decoded::of(haystack[at - 1]);
  const std::size_t limit = at < 4 ? 0 : at - 4;
  std::size_t start = at - 1;
  while (is_continuation(haystack[start]) && start > limit) --start;
  if (is_continuation(haystack[start])) return Utf8Decoded::invalid();
  return decode_at(haystack.subspan(start, at - start));
}

}  // namespace zk::regex::util
