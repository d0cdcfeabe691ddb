// Search statistics: what searching cost and found, per file and for a run,
// their JSON form and the end-of-run summary.
//
// `SearchStats` is a plain value. Every addition is checked: a count or the
// seconds of a duration that would overflow is a broken invariant and stops
// the program (no real search comes near the limits). A sink's record
// belongs to its thread; the run total is guarded by its owner's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "printer/json.h"

namespace zk::printer {

// A duration: whole seconds and nanoseconds below 1 000 000 000.
struct Duration {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;

  // The duration of a non-negative clock interval (negative ones give zero).
  static Duration from_chrono(std::chrono::nanoseconds interval);

  // Adds `other`, carrying nanoseconds into seconds; overflow stops.
  void add(const Duration& other);
  // Seconds in double precision: secs + nanos / 1e9.
  double as_seconds() const;

  friend bool operator==(const Duration&, const Duration&) = default;
};

// The seconds of `duration` with six digits after the decimal point, to
// nearest, as in "0.012345".
std::string seconds_with_six_decimals(const Duration& duration);

// The JSON form of a duration: {"secs", "nanos", "human"}, "human" being the
// six-decimal seconds followed by "s".
struct ElapsedDuration {
  Duration duration;
  JsonValue to_json_value() const;
};

// Per-file or total statistics; fields in the order of their JSON keys.
class SearchStats {
 public:
  // Every field zero.
  SearchStats() = default;

  const Duration& elapsed() const { return elapsed_; }
  std::uint64_t searches() const { return searches_; }
  std::uint64_t searches_with_match() const { return searches_with_match_; }
  std::uint64_t bytes_searched() const { return bytes_searched_; }
  std::uint64_t bytes_printed() const { return bytes_printed_; }
  std::uint64_t matched_lines() const { return matched_lines_; }
  std::uint64_t matches() const { return matches_; }

  // Adds to `elapsed` by duration addition.
  void add_search_time(const Duration& duration) { elapsed_.add(duration); }
  // Checked additions to each count.
  void add_searches(std::uint64_t n);
  void add_searches_with_match(std::uint64_t n);
  void add_bytes_searched(std::uint64_t n);
  void add_bytes_printed(std::uint64_t n);
  void add_matched_lines(std::uint64_t n);
  void add_matches(std::uint64_t n);

  // Adds every field of `other` into this record (`other` may be this one).
  void add(const SearchStats& other);

  // {"elapsed": {...}, "searches", "searches_with_match", "bytes_searched",
  // "bytes_printed", "matched_lines", "matches"}, in that order.
  JsonValue to_json_value() const;

  friend bool operator==(const SearchStats&, const SearchStats&) = default;

 private:
  Duration elapsed_;
  std::uint64_t searches_ = 0;
  std::uint64_t searches_with_match_ = 0;
  std::uint64_t bytes_searched_ = 0;
  std::uint64_t bytes_printed_ = 0;
  std::uint64_t matched_lines_ = 0;
  std::uint64_t matches_ = 0;
};

// The JSON "summary" message of a run: {"type": "summary", "data":
// {"stats": total, "elapsed_total": {"secs", "nanos", "human"}}}.
JsonValue summary_json_value(const SearchStats& total, const Duration& total_time);

// The text summary of a run: a blank line, then the matches, matched lines,
// files with matches, files searched, bytes printed, bytes searched, the
// seconds spent searching and the total seconds, one per line.
std::string summary_text(const SearchStats& total, const Duration& total_time);

}  // namespace zk::printer
