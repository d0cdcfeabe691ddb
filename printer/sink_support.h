// Small pieces the printers' per-file sinks share: the line count of an
// event's bytes, the terminator bytes, the look-ahead of a multi-line
// re-search, and the monotonic clock of statistics.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "literal/bytesearch/bytesearch.h"
#include "matcher/line_terminator.h"
#include "matcher/pattern_matcher.h"
#include "platform/fatal.h"
#include "printer/search_stats.h"

namespace zk::printer {

// The number of lines in `bytes`: each ends at the terminator's byte (the
// line feed under CRLF), and a last line without one counts too.
inline std::uint64_t count_lines(std::string_view bytes, matcher::LineTerminator terminator) {
  if (bytes.empty()) return 0;
  const std::uint8_t byte = terminator.as_byte();
  const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::uint64_t count = literal::bytesearch::memchr_count(byte, start, start + bytes.size());
  if (static_cast<std::uint8_t>(bytes.back()) != byte) ++count;
  return count;
}

// Drops a last byte equal to the terminator byte from [start, end) of
// `bytes` and, under CRLF, a carriage return right before it.
inline void trim_line_end(std::string_view bytes, matcher::LineTerminator terminator, std::size_t& start,
                          std::size_t& end) {
  if (start > end) platform::fatal_internal_error("a range's start passed its end");
  if (end > start && static_cast<std::uint8_t>(bytes[end - 1]) == terminator.as_byte()) {
    --end;
    if (terminator.is_crlf() && end > start && bytes[end - 1] == '\r') --end;
  }
}

// How many bytes past the end of an event a re-search may see in
// multi-line search.
inline constexpr std::size_t kLookAheadLimit = 128;

// Whether an event is searched and laid out across lines: multi-line search
// is on and the matcher can match the line terminator.
template <typename Searcher, typename Matcher>
bool multi_line_effective(const Searcher& searcher, const Matcher& matcher) {
  return searcher.multi_line() && !matcher::excludes_line_terminator(matcher, searcher.line_terminator());
}

// The instant statistics measure from.
using MonotonicInstant = std::chrono::steady_clock::time_point;

inline MonotonicInstant monotonic_now() { return std::chrono::steady_clock::now(); }

// The time since `start`.
inline Duration elapsed_since(MonotonicInstant start) {
  return Duration::from_chrono(std::chrono::duration_cast<std::chrono::nanoseconds>(monotonic_now() - start));
}

}  // namespace zk::printer
