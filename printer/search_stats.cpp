// Search statistics: checked additions, the JSON forms and the summary.
#include "printer/search_stats.h"

#include <charconv>

#include "platform/fatal.h"

namespace zk::printer {

namespace {

constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;

// The limit is tested by subtraction because an unsigned sum would wrap silently. With `count` at
// UINT64_MAX and `n` 1, the bound is UINT64_MAX - 1, so the call stops before `count` changes.
// `what` becomes the stop message, which the death tests match.
void checked_add(std::uint64_t& count, std::uint64_t n, const char* what) {
  if (count > UINT64_MAX - n) platform::fatal_internal_error(what);
  count += n;
}

}  // namespace

Duration Duration::from_chrono(std::chrono::nanoseconds interval) {
  // Leaving early keeps negative counts from the unsigned cast, which would turn -5 into a number
  // near 2^64.
  if (interval.count() <= 0) return Duration{};
  const auto total = static_cast<std::uint64_t>(interval.count());
  // The remainder keeps `nanos` below one second, which `add` relies on: 3 000 000 007 ns become 3
  // s and 7 ns.
  return Duration{total / kNanosPerSecond, static_cast<std::uint32_t>(total % kNanosPerSecond)};
}

// `other` may be this duration: each of its fields is read before the same field here is written.
// Doubling {2, 500 000 000} gives 4 s and 1 000 000 000 ns, then carries to {5, 0}.
void Duration::add(const Duration& other) {
  checked_add(secs, other.secs, "overflow when adding durations");
  // Both are below 1e9, so the sum fits in 32 bits.
  nanos += other.nanos;
  // One carry is enough, since two values below 1e9 sum to 1 999 999 998 at most.
  if (nanos >= kNanosPerSecond) {
    // The carry needs its own check: `secs` may have reached its maximum without overflowing in
    // the addition above.
    checked_add(secs, 1, "overflow when adding durations");
    nanos -= kNanosPerSecond;
  }
}

double Duration::as_seconds() const {
  // A double has 53 significant bits, so under a large `secs` the low nanosecond digits are
  // rounded away.
  return static_cast<double>(secs) + static_cast<double>(nanos) / static_cast<double>(kNanosPerSecond);
}

std::string seconds_with_six_decimals(const Duration& duration) {
  // The largest double printed fixed has 309 digits before the point.
  char text[400];
  // std::to_chars ignores the locale, so the decimal point stays a point.
  const auto result =
      std::to_chars(text, text + sizeof text, duration.as_seconds(), std::chars_format::fixed, 6);
  if (result.ec != std::errc()) platform::fatal_internal_error("seconds do not fit their text buffer");
  // std::to_chars writes no terminating null, so the string is cut at the returned pointer.
  return std::string(text, result.ptr);
}

JsonValue ElapsedDuration::to_json_value() const {
  JsonValue value = JsonValue::object();
  value.insert("secs", JsonValue::unsigned_integer(duration.secs));
  value.insert("nanos", JsonValue::unsigned_integer(duration.nanos));
  // Only this value is rounded: {1, 999 999 999} keeps its exact fields yet reads "2.000000s".
  value.insert("human", JsonValue::string(seconds_with_six_decimals(duration) + "s"));
  return value;
}

void SearchStats::add_searches(std::uint64_t n) { checked_add(searches_, n, "searches count overflow"); }
void SearchStats::add_searches_with_match(std::uint64_t n) {
  checked_add(searches_with_match_, n, "searches_with_match count overflow");
}
void SearchStats::add_bytes_searched(std::uint64_t n) {
  checked_add(bytes_searched_, n, "bytes_searched count overflow");
}
void SearchStats::add_bytes_printed(std::uint64_t n) {
  checked_add(bytes_printed_, n, "bytes_printed count overflow");
}
void SearchStats::add_matched_lines(std::uint64_t n) {
  checked_add(matched_lines_, n, "matched_lines count overflow");
}
void SearchStats::add_matches(std::uint64_t n) { checked_add(matches_, n, "matches count overflow"); }

// Going through the checked adders keeps the overflow stop for totals. A new field has to be added
// here too, or run totals would lose it.
void SearchStats::add(const SearchStats& other) {
  add_search_time(other.elapsed_);
  add_searches(other.searches_);
  add_searches_with_match(other.searches_with_match_);
  add_bytes_searched(other.bytes_searched_);
  add_bytes_printed(other.bytes_printed_);
  add_matched_lines(other.matched_lines_);
  add_matches(other.matches_);
}

JsonValue SearchStats::to_json_value() const {
  JsonValue value = JsonValue::object();
  value.insert("elapsed", ElapsedDuration{elapsed_}.to_json_value());
  value.insert("searches", JsonValue::unsigned_integer(searches_));
  value.insert("searches_with_match", JsonValue::unsigned_integer(searches_with_match_));
  value.insert("bytes_searched", JsonValue::unsigned_integer(bytes_searched_));
  value.insert("bytes_printed", JsonValue::unsigned_integer(bytes_printed_));
  value.insert("matched_lines", JsonValue::unsigned_integer(matched_lines_));
  value.insert("matches", JsonValue::unsigned_integer(matches_));
  return value;
}

JsonValue summary_json_value(const SearchStats& total, const Duration& total_time) {
  JsonValue data = JsonValue::object();
  data.insert("stats", total.to_json_value());
  data.insert("elapsed_total", ElapsedDuration{total_time}.to_json_value());
  JsonValue message = JsonValue::object();
  message.insert("type", JsonValue::string("summary"));
  // `data` is moved from here, so both of its keys have to be inserted before this line.
  message.insert("data", std::move(data));
  return message;
}

std::string summary_text(const SearchStats& total, const Duration& total_time) {
  std::string text = "\n";
  // The labels bring their own space and line feed and stay plural, so a count of 1 reads "1
  // matches".
  const auto line = [&text](std::uint64_t count, const char* label) {
    text += std::to_string(count);
    text += label;
  };
  line(total.matches(), " matches\n");
  line(total.matched_lines(), " matched lines\n");
  line(total.searches_with_match(), " files contained matches\n");
  line(total.searches(), " files searched\n");
  line(total.bytes_printed(), " bytes printed\n");
  line(total.bytes_searched(), " bytes searched\n");
  // This is the sum of the recorded search times, while `total_time` comes from the caller; the
  // two are not checked against each other.
  text += seconds_with_six_decimals(total.elapsed());
  text += " seconds spent searching\n";
  text += seconds_with_six_decimals(total_time);
  text += " seconds\n";
  return text;
}

}  // namespace zk::printer
