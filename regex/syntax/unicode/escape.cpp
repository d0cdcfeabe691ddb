// Escaping of regex meta characters.

#include "regex/syntax/unicode/escape.h"

namespace zk::regex::syntax::unicode {

bool is_escaped_meta(char c) {
  switch (c) {
    case '\\': case '.': case '+': case '*': case '?': case '(': case ')': case '|': case '[':
    case ']': case '{': case '}': case '^': case '$': case '#': case '&': case '-': case '~':
      return true;
    default:
      return false;
  }
}

void escape_into(std::string_view text, std::string& buffer) {
  buffer.reserve(buffer.size() + text.size());
  // Meta characters are ASCII, so a byte-wise pass copies every multi-byte
  // character unchanged.
  for (char c : text) {
    if (is_escaped_meta(c)) buffer.push_back('\\');
    buffer.push_back(c);
  }
}

std::string escape(std::string_view text) {
  std::string out;
  escape_into(text, out);
  return out;
}

}  // namespace zk::regex::syntax::unicode
