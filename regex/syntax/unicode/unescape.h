// Decoding of the escape sequences that let command-line text spell any
// byte: \n, \r, \t, \0, \\ and \xHH (two hexadecimal digits, either case,
// any value 00 to FF, so the result need not be valid UTF-8).
//
// Anything else is copied as written: a backslash before any other
// character keeps both, "\x" without two hexadecimal digits keeps "\x" and
// the characters read after it, and a trailing backslash stays. Decoding
// never fails and reads each byte once.
#pragma once

#include <string>
#include <string_view>

namespace zk::regex::syntax::unicode {

// Appends the decoded bytes of `text` to `out`.
void unescape_into(std::string_view text, std::string& out);

// The decoded bytes of `text` as a new byte string.
std::string unescape_to_bytes(std::string_view text);

}  // namespace zk::regex::syntax::unicode
