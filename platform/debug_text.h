// The quoted text of debug forms: a string between double quotes, with
// quotes, backslashes and control characters escaped, so that a debug form
// stays on one line whatever the text holds; and the escaped form of one
// byte, as the regex engines' texts and the automaton dumps show bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::platform {

// Appends `text` between double quotes; '"', '\\', newline, tab and carriage
// return are written \" \\ \n \t \r, other control bytes as \u{h}.
void append_debug_quoted(std::string_view text, std::string& out);

// Appends the escaped form of `byte`: a space as ' ' (with the quotes); tab,
// newline and carriage return as \t, \n and \r; the double quote, the single
// quote and the backslash behind a backslash; the other printable ASCII bytes
// (0x21 to 0x7E) as themselves; every other byte as \x and two upper-case
// hexadecimal digits.
void append_escaped_byte(std::string& out, std::uint8_t byte);

}  // namespace zk::platform
