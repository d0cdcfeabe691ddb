// Escape decoding: one forward pass that copies plain bytes and replaces
// each recognised escape by its byte, keeping unrecognised ones as written.
#include "regex/syntax/unicode/unescape.h"

namespace zk::regex::syntax::unicode {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Every byte that is not a backslash is copied on its own, so UTF-8
// characters pass through whole: no byte of a multi-byte character is a
// backslash or a hexadecimal digit.
void unescape_into(std::string_view text, std::string& out) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i == n) {
      out += '\\';
      break;
    }
    const char escaped = text[i++];
    switch (escaped) {
      case 'n': out += '\n'; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      case '0': out += '\0'; continue;
      case '\\': out += '\\'; continue;
      case 'x': break;
      default:
        out += '\\';
        out += escaped;
        continue;
    }
    // "\x": two hexadecimal digits make one byte; otherwise what was read is
    // copied as written, without looking at it again.
    out += "\\x";
    if (i == n) break;
    const char first = text[i++];
    const int high = hex_value(first);
    if (high < 0 || i == n) {
      out += first;
      continue;
    }
    const char second = text[i++];
    const int low = hex_value(second);
    if (low < 0) {
      out += first;
      out += second;
      continue;
    }
    out.resize(out.size() - 2);
    out += static_cast<char>(high * 16 + low);
  }
}

std::string unescape_to_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  unescape_into(text, out);
  return out;
}

}  // namespace zk::regex::syntax::unicode
