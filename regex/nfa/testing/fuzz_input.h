// Fuzz support: the input layout the regex engines' fuzz targets share.
//
// Byte 0 holds the options (bit 0 UTF-8 mode, bit 1 `earliest`, bits 2-3
// the anchoring: unanchored, anchored, pattern 0, the pattern count; the
// other bits are the target's own), bytes 1 and 2 the span's start and end
// (reduced to the haystack), byte 3 the pattern text's length; then the
// pattern text, one to three patterns separated by byte 0x01, and the
// haystack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regex/nfa/testing/engines.h"
#include "regex/syntax/hir/hir.h"
#include "regex/util/identifiers.h"
#include "regex/util/input.h"

namespace zk::regex::nfa::testing {

struct FuzzCase {
  unsigned options = 0;
  std::uint8_t span_start = 0;
  std::uint8_t span_end = 0;
  std::vector<syntax::hir::Hir> hirs;
  std::string haystack;

  // The request over `haystack` (which it borrows): the span of bytes 1 and
  // 2 reduced to the haystack and the anchoring of bits 2-3; not earliest.
  util::SearchInput input() const {
    const std::size_t end = span_end % (haystack.size() + 1);
    const std::size_t start = span_start % (end + 2);
    util::SearchInput request(haystack);
    request.set_span({start, end});
    switch ((options >> 2) & 3) {
      case 1: request.set_anchored(util::AnchoredMode::yes()); break;
      case 2: request.set_anchored(util::AnchoredMode::pattern(util::PatternID::must(0))); break;
      case 3: request.set_anchored(util::AnchoredMode::pattern(util::PatternID::must(hirs.size()))); break;
      default: break;
    }
    return request;
  }
};

// The case `data` holds, or none when it is shorter than its header, its
// pattern text is longer than 24 bytes, its haystack longer than
// `max_haystack`, or a pattern does not parse.
inline std::optional<FuzzCase> decode_fuzz_case(const std::uint8_t* data, std::size_t size,
                                                std::size_t max_haystack) {
  if (size < 4) return std::nullopt;
  const std::size_t pattern_len = data[3];
  if (pattern_len > 24 || size < 4 + pattern_len) return std::nullopt;
  FuzzCase c;
  c.options = data[0];
  c.span_start = data[1];
  c.span_end = data[2];
  const std::string_view text(reinterpret_cast<const char*>(data + 4), pattern_len);
  c.haystack.assign(reinterpret_cast<const char*>(data + 4 + pattern_len), size - 4 - pattern_len);
  if (c.haystack.size() > max_haystack) return std::nullopt;
  std::size_t from = 0;
  while (c.hirs.size() < 3) {
    const std::size_t cut = text.find('\x01', from);
    std::optional<syntax::hir::Hir> hir = parse_hir(text.substr(from, cut - from));
    if (!hir) return std::nullopt;
    c.hirs.push_back(std::move(*hir));
    if (cut == std::string_view::npos) break;
    from = cut + 1;
  }
  return c;
}

}  // namespace zk::regex::nfa::testing
