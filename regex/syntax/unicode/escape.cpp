// Escaping of regex meta characters.

#include "regex/syntax/unicode/escape.h"

#include <cstdint>
#include <span>

#include "regex/syntax/utf8/utf8.h"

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
  // A lower bound only: each meta character adds one more byte, so the buffer may still grow.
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

void escape_bytes_into(std::string_view bytes, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Goes through unsigned char because plain char may be signed; 0xFF would then be negative,
    // miss the test for 0x80 and index kHex out of range.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80) {
      const auto decoded = utf8::decode_utf8(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(bytes.data()) + i, bytes.size() - i));
      // On failure just the current byte is escaped and decoding is tried again at the next one,
      // so E2 82 78 comes out as \xE2\x82x.
      if (decoded) {
        out.append(bytes.substr(i, decoded->len));
        i += decoded->len;
        continue;
      }
    }
    // Advances before the switch, because its cases continue the loop directly and would otherwise
    // never leave this byte.
    ++i;
    switch (byte) {
      case '\0': out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    // The space lies just below this range, so it is written as \x20.
    if (byte >= '!' && byte <= '~') {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      // The high half comes first: 0x1F gives 1, then F.
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

std::string escape_bytes(std::string_view bytes) {
  std::string out;
  escape_bytes_into(bytes, out);
  return out;
}

}  // namespace zk::regex::syntax::unicode
