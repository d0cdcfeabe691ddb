// Escaping of the regex meta characters in plain text, so that the text
// parses back as a pattern matching exactly itself.
//
// The 18 meta characters \ . + * ? ( ) | [ ] { } ^ $ # & - ~ each get a
// backslash in front; every other character, non-ASCII ones included, is
// copied unchanged. The parser accepts exactly these 18 after a backslash,
// so outside ignore-whitespace mode the result always parses back to the
// literal characters of the text.
#pragma once

#include <string>
#include <string_view>

namespace zk::regex::syntax::unicode {

// Whether byte `c` is one of the 18 meta characters.
bool is_escaped_meta(char c);

// Appends the escaped form of `text` to `buffer`, after reserving room for
// at least its length.
void escape_into(std::string_view text, std::string& buffer);

// The escaped form of `text` as a new string.
std::string escape(std::string_view text);

}  // namespace zk::regex::syntax::unicode
