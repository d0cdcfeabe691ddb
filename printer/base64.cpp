// Base64: each group of three bytes is read as 24 bits and written as four
// 6-bit indexes into the alphabet; a short last group is padded.
#include "printer/base64.h"

#include <cstdint>

namespace zk::printer {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void base64_standard_encode_into(std::string_view bytes, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* next = out.data() + start;
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    *next++ = kAlphabet[group >> 18];
    *next++ = kAlphabet[(group >> 12) & 0x3F];
    *next++ = kAlphabet[(group >> 6) & 0x3F];
    *next++ = kAlphabet[group & 0x3F];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 0) return;
  std::uint32_t group = std::uint32_t{in[i]} << 16;
  if (left == 2) group |= std::uint32_t{in[i + 1]} << 8;
  *next++ = kAlphabet[group >> 18];
  *next++ = kAlphabet[(group >> 12) & 0x3F];
  *next++ = left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
  *next++ = '=';
}

std::string base64_standard_encode(std::string_view bytes) {
  std::string out;
  base64_standard_encode_into(bytes, out);
  return out;
}

}  // namespace zk::printer
