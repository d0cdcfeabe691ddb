// Quoted text and escaped bytes for debug forms.
#include "platform/debug_text.h"

namespace zk::platform {

void append_debug_quoted(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // The unsigned copy keeps bytes from 0x80 up out of the control range: where char is signed,
    // 0xE9 would be negative and compare below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\u{";
      if (byte >= 0x10) out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
      out += '}';
    } else {
      out += c;
    }
  }
  out += '"';
}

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
  // The space has returned above, so the range starts at 0x21. 0x7F and all bytes from 0x80 up go
  // on to the two-digit form.
  if (byte >= 0x21 && byte <= 0x7E) {
    out += static_cast<char>(byte);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace zk::platform
