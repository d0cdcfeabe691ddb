// Test support for the searcher's fuzz targets: the four bytes every input
// opens with (settings, context, read size and one byte of the target's
// own) and the settings they choose alike in every target, the line
// terminator and the context counts, so that each target decodes its own
// bits only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "matcher/line_terminator.h"
#include "searcher/line_searcher.h"

namespace zk::searcher::testing {

// The opening bytes of a fuzz input.
struct FuzzHeader {
  // Bits of the target's settings.
  std::uint8_t settings = 0;
  // Before-context count in bits 0-1, after-context count in bits 2-3,
  // bits 4-7 the target's.
  std::uint8_t context = 0;
  // The largest read of a chunked reader (0: as much as asked).
  std::size_t max_read = 0;
  // The target's own byte.
  std::uint8_t extra = 0;
};

// The number of bytes a FuzzHeader takes; the target's data follows.
inline constexpr std::size_t kFuzzHeaderBytes = 4;

// The header of `data`, or none when it is shorter than a header.
inline std::optional<FuzzHeader> read_fuzz_header(std::span<const std::uint8_t> data) {
  if (data.size() < kFuzzHeaderBytes) return std::nullopt;
  return FuzzHeader{data[0], data[1], data[2], data[3]};
}

// The line terminator `choice` names modulo 3: newline, NUL or CRLF.
inline matcher::LineTerminator fuzzed_line_terminator(unsigned choice) {
  switch (choice % 3) {
    case 0: return matcher::LineTerminator::byte('\n');
    case 1: return matcher::LineTerminator::byte(0);
    default: return matcher::LineTerminator::crlf();
  }
}

// Sets the before- and after-context counts of `config` from `context`
// (see FuzzHeader::context).
inline void set_fuzzed_context(LineSearcherConfig& config, std::uint8_t context) {
  config.before_context = context & 3;
  config.after_context = (context >> 2) & 3;
}

}  // namespace zk::searcher::testing
