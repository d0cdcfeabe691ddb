// Character tests of the pattern parser.

#include "regex/syntax/ast/chars.h"

namespace zk::regex::syntax::ast {

namespace {

// TEMPORARY: ASCII-only stand-ins until the generated Unicode tables are
// available; non-ASCII letters and digits are refused meanwhile.
bool is_alphabetic(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_numeric(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_white_space(char32_t c) {
  // The White_Space property is a short, stable list.
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_capture_name_start(char32_t c) { return c == '_' || is_alphabetic(c); }

bool is_capture_name_char(char32_t c) {
  return c == '_' || c == '.' || c == '[' || c == ']' || is_alphabetic(c) || is_numeric(c);
}

}  // namespace zk::regex::syntax::ast
