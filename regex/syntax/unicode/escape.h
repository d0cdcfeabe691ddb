// Escaping of the regex meta characters in plain text, so that the text
// parses back as a pattern matching exactly itself; and the escaped form of
// arbitrary bytes that messages show.
//
// The 18 meta characters \ . + * ? ( ) | [ ] { } ^ $ # & - ~ each get a
// backslash in front; every other character, non-ASCII ones included, is
// copied unchanged. The parser accepts exactly these 18 after a backslash,
// so outside ignore-whitespace mode the result always parses back to the
// literal characters of the text.
//
// The escaped form of bytes keeps valid multi-byte UTF-8 characters and the
// printable ASCII characters "!" to "~" other than the backslash, writes
// NUL, tab, line feed, carriage return and backslash as \0 \t \n \r \\,
// and every other byte (the space included) as \x and two upper-case
// hexadecimal digits. It is one line of printable text for any input.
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

// Appends the escaped form of the bytes `bytes` to `out`.
void escape_bytes_into(std::string_view bytes, std::string& out);

// The escaped form of the bytes `bytes` as a new string.
std::string escape_bytes(std::string_view bytes);

}  // namespace zk::regex::syntax::unicode
