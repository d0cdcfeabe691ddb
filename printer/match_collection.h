// Finding the matches inside one printed event again, and replacing them.
//
// The searcher hands the printers whole lines, not matches, so before an
// event is printed the sink asks the matcher again: `record_match_positions`
// lists the matches that start inside the event (for colours, columns,
// per-match output and statistics), and `ReplacementBuffer` builds the
// event's bytes with every match replaced by the interpolated replacement
// text. Both search the window the searcher judged the event in
// (`EventWindow`): in single-line mode the event's line on its own, without
// its terminator, so haystack anchors and assertions about what follows are
// judged as the searcher judged them; in multi-line mode the buffer from its
// start to at most kLookAheadLimit bytes past the event, so a re-search never
// scans the rest of a large buffer. A match is clamped to the event's end, so
// every recorded position lies inside the event even when the window reaches
// past it. A match that starts at the event's end belongs to it only when the
// event is the input's last line without a terminator: with or without a
// final terminator the same matches are found.
//
// The capture record and the buffers are made once and reused for every
// event; a search makes no allocation once they have grown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matcher/captures.h"
#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/pattern_matcher.h"
#include "platform/fatal.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/sink_support.h"
#include "searcher/sink.h"

namespace zk::printer {

// Where the matches of the event [range_start, range_end) of a buffer are
// searched again: the haystack the matcher sees, and the event's place in it.
struct EventWindow {
  // The bytes handed to the matcher.
  std::string_view haystack;
  // The event's start and end in `haystack`; `end` may lie past the
  // haystack's end by the line terminator cut off in single-line mode.
  std::size_t start = 0;
  std::size_t end = 0;
  // A match starting exactly at `end` belongs to the event: the window ends
  // where the event does, and the event has no final terminator. Under CRLF
  // an event that ends in a lone CR at the end of the input takes none: the
  // spot after that CR lies past the last line, as the searcher judges it.
  bool takes_match_at_end = false;

  // Whether match `m` (in haystack offsets) starts inside the event.
  bool holds(matcher::MatchRange m) const {
    return m.start() < end || (takes_match_at_end && m.start() == end);
  }
  // Match `m` relative to the event's start, its end clamped to the event's.
  matcher::MatchRange relative(matcher::MatchRange m) const {
    const std::uint64_t clamped = m.end() < end ? m.end() : end;
    return matcher::MatchRange(m.start() - start, clamped - start);
  }
};

// The window of the event [range_start, range_end) of `bytes`: in
// multi-line search the buffer up to kLookAheadLimit bytes past the event,
// the event at its own offsets; otherwise the event's line alone without
// its terminator, as the searcher matched it.
template <typename Searcher, matcher::PatternMatcher M>
EventWindow event_window(const Searcher& searcher, const M& matcher, std::string_view bytes, std::size_t range_start,
                         std::size_t range_end) {
  if (range_start > range_end || range_end > bytes.size()) {
    platform::fatal_internal_error("an event's range lies outside its bytes");
  }
  EventWindow window;
  if (multi_line_effective(searcher, matcher)) {
    const bool unterminated =
        range_end == range_start ||
        static_cast<std::uint8_t>(bytes[range_end - 1]) != searcher.line_terminator().as_byte();
    const std::size_t window_end =
        bytes.size() - range_end > kLookAheadLimit ? range_end + kLookAheadLimit : bytes.size();
    window.haystack = bytes.substr(0, window_end);
    window.start = range_start;
    window.end = range_end;
    window.takes_match_at_end = window_end == range_end && unterminated &&
                                !matcher::is_past_final_lone_cr(window.haystack, range_end, searcher.line_terminator());
  } else {
    std::size_t line_start = range_start;
    std::size_t line_end = range_end;
    trim_line_end(bytes, searcher.line_terminator(), line_start, line_end);
    window.haystack = bytes.substr(range_start, line_end - range_start);
    window.end = range_end - range_start;
    const bool past_last_line = matcher::is_past_final_lone_cr(window.haystack, window.end, searcher.line_terminator());
    window.takes_match_at_end = line_end == range_end && !past_last_line;
  }
  return window;
}

// Calls `found` with each match that starts inside the event [range_start,
// range_end) of `bytes`, relative to range_start and clamped to the event,
// in order (the matcher's iteration rule). A matcher error comes back as a
// sink error.
template <typename Searcher, matcher::PatternMatcher M, typename Found>
platform::Result<void, platform::IoError> for_each_event_match(const Searcher& searcher, const M& matcher,
                                                               std::string_view bytes, std::size_t range_start,
                                                               std::size_t range_end, Found&& found) {
  const EventWindow window = event_window(searcher, matcher, bytes, range_start, range_end);
  auto searched = matcher.find_iter_at(window.haystack, window.start, [&](matcher::MatchRange m) {
    if (!window.holds(m)) return false;
    found(window.relative(m));
    return true;
  });
  if (!searched.ok()) return platform::make_err(searcher::SinkError::error_message(searched.error()));
  return {};
}

// Replaces `positions` with the matches that start inside [range_start,
// range_end) of `bytes` (for_each_event_match).
template <typename Searcher, matcher::PatternMatcher M>
platform::Result<void, platform::IoError> find_match_positions(const Searcher& searcher, const M& matcher,
                                                               std::string_view bytes, std::size_t range_start,
                                                               std::size_t range_end,
                                                               std::vector<matcher::MatchRange>& positions) {
  positions.clear();
  return for_each_event_match(searcher, matcher, bytes, range_start, range_end,
                              [&](matcher::MatchRange m) { positions.push_back(m); });
}

// The replaced text of the last event, with the position of every inserted
// replacement in it. One per sink; the capture record is made on first use
// and kept.
template <matcher::PatternMatcher M>
class ReplacementBuffer {
 public:
  // The replaced bytes and the ranges of the inserted texts in them.
  struct Replaced {
    std::string_view bytes;
    std::span<const matcher::MatchRange> ranges;
  };

  // Empties the output and the ranges (nothing before first use).
  void clear() {
    if (!inner_) return;
    inner_->output.clear();
    inner_->ranges.clear();
  }

  // Fills the output with the window's bytes from range_start to the
  // event's end, every match that starts inside the event replaced by
  // `replacement` with its capture references expanded, and records where
  // each inserted text lies. A matcher error comes back as a sink error.
  template <typename Searcher>
  platform::Result<void, platform::IoError> replace_in_range(const Searcher& searcher, const M& matcher,
                                                             std::string_view bytes, std::size_t range_start,
                                                             std::size_t range_end, std::string_view replacement) {
    const EventWindow window = event_window(searcher, matcher, bytes, range_start, range_end);
    if (!inner_) {
      auto captures = matcher.new_captures();
      if (!captures.ok()) return platform::make_err(searcher::SinkError::error_message(captures.error()));
      inner_.emplace(Inner{std::move(captures).value(), {}, {}});
    }
    Inner& inner = *inner_;
    inner.output.clear();
    inner.ranges.clear();
    const std::string_view haystack = window.haystack;
    std::size_t last = window.start;
    const auto name_to_index = [&](std::string_view name) { return matcher.capture_index(name); };
    auto searched = matcher.captures_iter_at(haystack, window.start, inner.captures, [&](const auto& captures) {
      const std::optional<matcher::MatchRange> m = captures.get(0);
      if (!m || !window.holds(*m)) return false;
      inner.output.append(haystack.substr(last, m->start() - last));
      last = m->end() < window.end ? m->end() : window.end;
      const std::size_t start = inner.output.size();
      matcher::interpolate(captures, name_to_index, haystack, replacement, inner.output);
      inner.ranges.emplace_back(start, inner.output.size());
      return true;
    });
    if (!searched.ok()) return platform::make_err(searcher::SinkError::error_message(searched.error()));
    const std::size_t end = haystack.size() < window.end ? haystack.size() : window.end;
    if (last < end) inner.output.append(haystack.substr(last, end - last));
    return {};
  }

  // The output and ranges when at least one replacement was made.
  std::optional<Replaced> result() const {
    if (!inner_ || inner_->ranges.empty()) return std::nullopt;
    return Replaced{inner_->output, inner_->ranges};
  }

 private:
  struct Inner {
    typename M::Captures captures;
    std::string output;
    std::vector<matcher::MatchRange> ranges;
  };
  std::optional<Inner> inner_;
};

}  // namespace zk::printer
