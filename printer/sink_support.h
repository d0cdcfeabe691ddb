// Small pieces the printers' per-file sinks share: the line count of an
// event's bytes, the terminator bytes, the look-ahead of a multi-line
// re-search, and the monotonic clock of statistics.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>

#include "literal/bytesearch/bytesearch.h"
#include "matcher/line_terminator.h"
#include "matcher/pattern_matcher.h"
#include "platform/fatal.h"
#include "printer/color_writer.h"
#include "printer/counting_writer.h"
#include "printer/search_stats.h"

namespace zk::printer {

// What every printer holds: its configuration, fixed when it was built, and
// the counting writer every byte of its output goes through. A copy (for a
// writer that can be copied) has its own writer with its contents and counts.
template <typename Config, ColorWriter W>
class PrinterCore {
 public:
  PrinterCore(Config config, W writer) : config_(std::move(config)), writer_(std::move(writer)) {}

  // The configuration, fixed when the printer was built.
  const Config& config() const { return config_; }
  // The counting writer every byte of the printer goes through.
  CountingWriter<W>& writer() { return writer_; }
  const CountingWriter<W>& writer() const { return writer_; }

 private:
  Config config_;
  CountingWriter<W> writer_;
};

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

// Adds one finished file to `stats`: the time since `started_at`, one
// search (one with a match too when `matched`), the bytes searched and the
// bytes its output took.
inline void add_finished_search(SearchStats& stats, MonotonicInstant started_at, bool matched,
                                std::uint64_t bytes_searched, std::uint64_t bytes_printed) {
  stats.add_search_time(elapsed_since(started_at));
  stats.add_searches(1);
  if (matched) stats.add_searches_with_match(1);
  stats.add_bytes_searched(bytes_searched);
  stats.add_bytes_printed(bytes_printed);
}

}  // namespace zk::printer
