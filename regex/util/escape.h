// The escaped form of one byte in the regex engines' texts: search failures,
// byte classes and automaton dumps all show bytes this way.
//
// A space is shown as ' ' (with the quotes); tab, newline and carriage return
// as \t, \n and \r; the double quote, the single quote and the backslash
// behind a backslash; the other printable ASCII bytes (0x21 to 0x7E) as
// themselves; every other byte as \x and two upper-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/debug_text.h"

namespace zk::regex::util {

// Appends the escaped form of `byte` to `out`.
using platform::append_escaped_byte;

// The escaped form of `byte` ("\\n", "' '", "a", "\\xFF").
std::string debug_escaped_byte(std::uint8_t byte);

}  // namespace zk::regex::util
