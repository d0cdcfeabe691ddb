// Fuzzes the look-around matcher: the input is a line terminator, a position
// and a haystack; both decoders and every assertion at that position (and
// at the haystack's edges) must agree with the plain reference.
//
// Input layout: byte 0 is the line terminator, bytes 1-2 the position
// (little-endian, reduced modulo the haystack length + 1), the rest the
// haystack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "regex/util/decode.h"
#include "regex/util/look.h"
#include "regex/util/look_reference.h"

namespace {

using namespace zk::regex::util;

[[noreturn]] void fail(const char* what, std::size_t at) {
  std::fprintf(stderr, "look-around mismatch: %s at position %zu\n", what, at);
  std::abort();
}

void check_position(const LookMatcher& matcher, std::uint8_t terminator, std::span<const std::uint8_t> haystack,
                    std::size_t at) {
  if (!(decode_utf8_forward(haystack, at) == reference::forward(haystack, at))) fail("decode_utf8_forward", at);
  if (!(decode_utf8_backward(haystack, at) == reference::backward(haystack, at))) fail("decode_utf8_backward", at);
  for (unsigned bit = 0; bit < 18; ++bit) {
    const Look look = static_cast<Look>(1u << bit);
    if (matcher.holds(look, haystack, at) != reference::holds(look, terminator, haystack, at)) {
      fail(zk::regex::syntax::hir::look_name(look), at);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t terminator = data[0];
  const std::size_t raw_position = data[1] | (std::size_t{data[2]} << 8);
  const std::span<const std::uint8_t> haystack(data + 3, size - 3);
  LookMatcher matcher;
  matcher.set_line_terminator(terminator);
  check_position(matcher, terminator, haystack, raw_position % (haystack.size() + 1));
  check_position(matcher, terminator, haystack, 0);
  check_position(matcher, terminator, haystack, haystack.size());
  return 0;
}
