#include "cli/trim.h"

#include <cstdint>
#include <optional>
#include <span>

#include "regex/syntax/unicode/lookup.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::cli {
namespace {

using regex::syntax::unicode::is_white_space;
using regex::syntax::utf8::decode_utf8;
using regex::syntax::utf8::DecodedChar;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The character that ends `text` exactly, if its last bytes are one.
std::optional<DecodedChar> decode_last(std::string_view text) {
  for (std::size_t len = 1; len <= 4 && len <= text.size(); ++len) {
    auto decoded = decode_utf8(bytes_of(text.substr(text.size() - len)));
    if (decoded && decoded->len == len) return decoded;
    // Only continuation bytes may stand before the last byte of a character.
    if ((static_cast<std::uint8_t>(text[text.size() - len]) & 0xC0) != 0x80) break;
  }
  return std::nullopt;
}

}  // namespace

std::string_view trim_white_space_end(std::string_view text) {
  for (;;) {
    auto last = decode_last(text);
    if (!last || !is_white_space(last->value)) return text;
    text.remove_suffix(last->len);
  }
}

std::string_view trim_white_space(std::string_view text) {
  for (;;) {
    auto first = decode_utf8(bytes_of(text));
    if (!first || !is_white_space(first->value)) break;
    text.remove_prefix(first->len);
  }
  return trim_white_space_end(text);
}

}  // namespace zk::cli
