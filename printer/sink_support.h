// Small pieces the printers' per-file sinks share: the line count of an
// event's bytes and the monotonic clock of statistics.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "literal/bytesearch/bytesearch.h"
#include "matcher/line_terminator.h"
#include "printer/search_stats.h"

namespace zk::printer {

// The number of lines in `bytes`: each ends at the terminator's byte (the
// line feed under CRLF), and a last line without one counts too.
inline std::uint64_t count_lines(std::string_view bytes, matcher::LineTerminator terminator) {
  if (bytes.empty()) return 0;
  const std::uint8_t byte = terminator.as_byte();
  const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::uint64_t count = literal::memchr_count(byte, start, start + bytes.size());
  if (static_cast<std::uint8_t>(bytes.back()) != byte) ++count;
  return count;
}

// The instant statistics measure from.
using MonotonicInstant = std::chrono::steady_clock::time_point;

inline MonotonicInstant monotonic_now() { return std::chrono::steady_clock::now(); }

// The time since `start`.
inline Duration elapsed_since(MonotonicInstant start) {
  return Duration::from_chrono(std::chrono::duration_cast<std::chrono::nanoseconds>(monotonic_now() - start));
}

}  // namespace zk::printer
