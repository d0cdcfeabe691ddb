#include "regex/util/escape.h"

namespace zk::regex::util {

void append_escaped_byte(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case ' ': out += "' '"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '"':
    case '\'':
    case '\\':
      out += '\\';
      out += static_cast<char>(byte);
      return;
    default: break;
  }
  if (byte >= 0x21 && byte <= 0x7E) {
    out += static_cast<char>(byte);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

std::string debug_escaped_byte(std::uint8_t byte) {
  std::string out;
  append_escaped_byte(out, byte);
  return out;
}

}  // namespace zk::regex::util
