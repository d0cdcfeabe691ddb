/*
 * Copies bytes to a string as UTF-8, putting U+FFFD in place of malformed parts. One loop
 * alternates between reading a lead byte, which sets how many continuation bytes are needed, and
 * checking those bytes against lower and upper.
 */
#include "searcher/encoding/lossy_utf8.h"

#include <cstdint>

#include "regex/syntax/utf8/utf8.h"

namespace zk::searcher::encoding {
namespace {

void append_code_point(char32_t cp, std::string& out) {
  std::uint8_t buffer[4];
  const std::size_t n = regex::syntax::utf8::encode_utf8(cp, buffer);
  out.append(reinterpret_cast<const char*>(buffer), n);
}

}  // namespace

void append_utf8_lossy(std::string_view bytes, std::string& out) {
  // The bytes still needed, the value so far and the bounds of the next byte.
  int needed = 0;
  int seen = 0;
  char32_t cp = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (needed == 0) {
      ++i;
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // The first continuation byte gets narrower bounds after some leads: 0xE0 and 0xF0 would
        // otherwise allow overlong forms, 0xED surrogates and 0xF4 values above U+10FFFF.
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x07;
      } else {
        append_code_point(0xFFFD, out);
      }
      continue;
    }
    if (b < lower || b > upper) {
      // The sequence so far is one replacement; the byte starts afresh.
      needed = seen = 0;
      cp = 0;
      lower = 0x80;
      upper = 0xBF;
      append_code_point(0xFFFD, out);
      // i has not moved, so 0xE2 0x82 0x41 gives U+FFFD and then A.
      continue;
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    // 0xE2 0x82 0xAC builds 0x2, 0x82 and then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      append_code_point(cp, out);
      needed = seen = 0;
      cp = 0;
    }
  }
  if (needed != 0) append_code_point(0xFFFD, out);
}

}  // namespace zk::searcher::encoding
