// Pattern text that is known to be valid UTF-8.
//
// The parser steps through a pattern one character at a time and decodes
// each from its lead byte, so it reads only text checked here on entry: a
// malformed sequence (a stray continuation byte, a truncated or overlong
// sequence, an encoded surrogate or a value above U+10FFFF) can never make
// the cursor step past the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zk::regex::syntax::ast {

// Whether `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The number of bytes of the UTF-8 sequence that begins with `lead`
// (1 for any byte that is not a multi-byte lead).
std::size_t utf8_sequence_length(unsigned char lead);

// Decodes the character at `offset` of valid UTF-8 text; `offset` must be
// the start of a character before the end.
char32_t decode_utf8_at(std::string_view text, std::size_t offset);

// Appends the UTF-8 encoding of the scalar value `c`.
void append_utf8(std::string& out, char32_t c);

// A view of valid UTF-8 pattern text. It does not own the bytes: they must
// outlive every use of the view.
class PatternText {
 public:
  // The view of `bytes` when they are valid UTF-8, else none.
  static std::optional<PatternText> from_utf8(std::string_view bytes);

  std::string_view text() const { return text_; }

 private:
  explicit PatternText(std::string_view text) : text_(text) {}
  std::string_view text_;
};

}  // namespace zk::regex::syntax::ast
