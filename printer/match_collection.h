// Finding the matches inside one printed event again, and replacing them.
//
// The searcher hands the printers whole lines, not matches, so before an
// event is printed the sink asks the matcher again: `record_match_positions`
// lists the matches that start inside the event (for colours, columns,
// per-match output and statistics), and `ReplacementBuffer` builds the
// event's bytes with every match replaced by the interpolated replacement
// text. Both search the bounded window of sink_support.h: in multi-line
// mode at most kLookAheadLimit bytes past the event, so a re-search never
// scans the rest of a large buffer; in single-line mode the event's line
// without its terminator, so an assertion about what follows is judged at
// the end of the line's text. A match is clamped to the event's end, so every recorded
// position lies inside the event even when the window reaches past it.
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

// The bytes that a re-search of the event [range_start, range_end) of
// `bytes` sees (match_window_end).
template <typename Searcher, matcher::PatternMatcher M>
std::string_view search_window(const Searcher& searcher, const M& matcher, std::string_view bytes,
                               std::size_t range_start, std::size_t range_end) {
  if (range_start > range_end || range_end > bytes.size()) {
    platform::fatal_internal_error("an event's range lies outside its bytes");
  }
  return bytes.substr(0, match_window_end(searcher, matcher, bytes, range_end));
}

// Replaces `positions` with the matches that start in [range_start,
// range_end) of `bytes`, relative to range_start, each end clamped to
// range_end. A matcher error comes back as a sink error.
template <typename Searcher, matcher::PatternMatcher M>
platform::Result<void, platform::IoError> find_match_positions(const Searcher& searcher, const M& matcher,
                                                               std::string_view bytes, std::size_t range_start,
                                                               std::size_t range_end,
                                                               std::vector<matcher::MatchRange>& positions) {
  positions.clear();
  const std::string_view window = search_window(searcher, matcher, bytes, range_start, range_end);
  if (window.size() < range_start) return {};
  auto searched = matcher.find_iter_at(window, range_start, [&](matcher::MatchRange m) {
    if (m.start() >= range_end) return false;
    const std::uint64_t end = m.end() < range_end ? m.end() : range_end;
    positions.emplace_back(m.start() - range_start, end - range_start);
    return true;
  });
  if (!searched.ok()) return platform::make_err(searcher::SinkError::error_message(searched.error()));
  return {};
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
    const std::string_view window = search_window(searcher, matcher, bytes, range_start, range_end);
    if (!inner_) {
      auto captures = matcher.new_captures();
      if (!captures.ok()) return platform::make_err(searcher::SinkError::error_message(captures.error()));
      inner_.emplace(Inner{std::move(captures).value(), {}, {}});
    }
    Inner& inner = *inner_;
    inner.output.clear();
    inner.ranges.clear();
    if (window.size() < range_start) return {};
    std::size_t last = range_start;
    const auto name_to_index = [&](std::string_view name) { return matcher.capture_index(name); };
    auto searched = matcher.captures_iter_at(window, range_start, inner.captures, [&](const auto& captures) {
      const std::optional<matcher::MatchRange> m = captures.get(0);
      if (!m || m->start() >= range_end) return false;
      inner.output.append(window.substr(last, m->start() - last));
      last = m->end() < range_end ? m->end() : range_end;
      const std::size_t start = inner.output.size();
      matcher::interpolate(captures, name_to_index, window, replacement, inner.output);
      inner.ranges.emplace_back(start, inner.output.size());
      return true;
    });
    if (!searched.ok()) return platform::make_err(searcher::SinkError::error_message(searched.error()));
    const std::size_t end = window.size() < range_end ? window.size() : range_end;
    if (last < end) inner.output.append(window.substr(last, end - last));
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
