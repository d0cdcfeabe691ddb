// UTF-8 validation and decoding for pattern text.

#include "regex/syntax/ast/pattern_text.h"

#include <cstdint>
#include <span>
#include <string>

#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::ast {

namespace {

// Views text as unsigned bytes for the utf8 routines, without copying. PatternText::from_utf8
// checks a pattern once, and decode_utf8_at then relies on that check and tests nothing again.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return utf8::is_valid_utf8(bytes_of(bytes)); }

std::size_t utf8_sequence_length(unsigned char lead) {
  // The tests run from the highest lead down, so 0xE2 fails the first and gives 3, while a
  // continuation byte such as 0x80 falls through to 1.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

char32_t decode_utf8_at(std::string_view text, std::size_t offset) {
  return utf8::decode_utf8(bytes_of(text).subspan(offset))->value;
}

void append_utf8(std::string& out, char32_t c) {
  std::uint8_t buf[4];
  const std::size_t n = utf8::encode_utf8(c, buf);
  out.append(reinterpret_cast<const char*>(buf), n);
}

std::optional<PatternText> PatternText::from_utf8(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return PatternText(bytes);
}

}  // namespace zk::regex::syntax::ast
