// Character tests of the pattern parser, over the generated Unicode tables.

#include "regex/syntax/ast/chars.h"

#include "regex/syntax/unicode/lookup.h"

namespace zk::regex::syntax::ast {

bool is_white_space(char32_t c) { return unicode::is_white_space(c); }

bool is_capture_name_start(char32_t c) { return c == '_' || unicode::is_alphabetic(c); }

bool is_capture_name_char(char32_t c) {
  return c == '_' || c == '.' || c == '[' || c == ']' || unicode::is_alphabetic(c) || unicode::is_number(c);
}

}  // namespace zk::regex::syntax::ast
