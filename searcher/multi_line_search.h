// Multi-line search: matches may span lines.
//
// The matcher runs over the whole haystack, held in memory as one buffer;
// each match is widened to the whole lines it touches, and matches whose
// lines touch or overlap merge into one pending range, handed to the sink as
// one MatchedLines when the next match no longer touches it. Context, line
// numbers, offsets, breaks and binary detection are the line-by-line core's
// steps, run with the whole haystack as the core's buffer (so positions are
// absolute and nothing ever rolls). Each search asks the matcher for the
// leftmost match starting at or after the current position over the whole
// haystack, so the bytes before it stay visible to anchors and word
// boundaries. Every step advances, so the search ends; a stop answered by
// the sink ends it at once, and no line is handed over twice. An empty match
// past the last line is not handed over, but the context before it is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "matcher/match_range.h"
#include "matcher/pattern_matcher.h"
#include "platform/fatal.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "searcher/line_searcher.h"
#include "searcher/lines.h"
#include "searcher/search_core.h"
#include "searcher/sink.h"

namespace zk::searcher {

// How many leading bytes of a haystack held in memory are checked for binary
// data before anything is searched.
inline constexpr std::size_t kSliceBinaryCheckLength = 65536;

// One search of one haystack held whole in memory, for matcher M and sink S.
template <matcher::PatternMatcher M, SearchSink S>
class MultiLineSearch {
 public:
  MultiLineSearch(const LineSearcher& searcher, const M& matcher, S& sink, std::string_view haystack)
      : searcher_(searcher),
        matcher_(matcher),
        core_(searcher, matcher, sink, true),
        haystack_(haystack),
        byte_(searcher.line_terminator().as_byte()) {}

  // Searches the whole haystack, making every sink call for it (begin and
  // finish included). Returns nothing, or the first sink or matcher error
  // (finish is then not called).
  platform::Result<void, platform::IoError> run() {
    SinkAnswer began = core_.begin();
    if (!began.ok()) return std::move(began).take_error();
    if (began.value()) {
      SinkAnswer stop = core_.detect_binary(haystack_, 0, std::min(haystack_.size(), kSliceBinaryCheckLength));
      if (!stop.ok()) return std::move(stop).take_error();
      if (!stop.value()) {
        platform::Result<void, platform::IoError> searched = search();
        if (!searched.ok()) return searched;
      }
    }
    const std::optional<std::uint64_t> binary = core_.binary_byte_offset();
    const std::uint64_t searched = binary && *binary < core_.pos() ? *binary : core_.pos();
    return core_.finish(searched, binary);
  }

 private:
  using Found = platform::Result<std::optional<matcher::MatchRange>, platform::IoError>;

  // Every match to the end, then the last pending range, then the context
  // after it; any stop ends it.
  platform::Result<void, platform::IoError> search() {
    bool keepgoing = true;
    while (keepgoing && core_.pos() < haystack_.size()) {
      SinkAnswer go = searcher_.invert_match() ? sink_inverted() : sink_next();
      if (!go.ok()) return std::move(go).take_error();
      keepgoing = go.value();
    }
    if (keepgoing && pending_match_) {
      const LineRange last = *pending_match_;
      pending_match_.reset();
      // An empty range (an empty match past the haystack's last line) holds
      // no line and is not handed over, but the context before it is, as
      // before any match; the context after the earlier matches follows.
      SinkAnswer go = sink_context(last.start);
      if (!go.ok()) return std::move(go).take_error();
      if (go.value() && last.start != last.end) go = sink_matched(last);
      if (!go.ok()) return std::move(go).take_error();
      keepgoing = go.value();
    }
    if (keepgoing) {
      SinkAnswer go = searcher_.passthru() ? core_.passthru_context_by_line(haystack_, haystack_.size())
                                           : core_.after_context_by_line(haystack_, haystack_.size());
      if (!go.ok()) return std::move(go).take_error();
    }
    return {};
  }

  // The leftmost match starting at or after pos, over the whole haystack.
  Found find() const {
    auto found = matcher_.find_at(haystack_, static_cast<std::size_t>(core_.pos()));
    if (!found.ok()) return platform::make_err(SinkError::error_message(found.error()));
    return found.value();
  }

  // pos moves to the range's end, and one byte further past an empty range,
  // so every step advances.
  void advance(std::size_t start, std::size_t end) {
    std::uint64_t pos = end;
    if (start == end && pos < haystack_.size()) ++pos;
    core_.set_pos(pos);
  }

  // One match: merged into the pending range when their lines touch, else
  // the pending range is handed over and the match's lines become pending.
  SinkAnswer sink_next() {
    Found found = find();
    if (!found.ok()) return std::move(found).take_error();
    if (!found.value()) {
      core_.set_pos(haystack_.size());
      return true;
    }
    const matcher::MatchRange match = *found.value();
    const auto start = static_cast<std::size_t>(match.start());
    const auto end = static_cast<std::size_t>(match.end());
    advance(start, end);
    const LineRange lines = lines_of(start, end);
    if (!pending_match_) {
      pending_match_ = lines;
      return true;
    }
    LineRange& pending = *pending_match_;
    if (pending.end >= lines.start) {
      if (pending.start > lines.end) {
        platform::fatal_internal_error(std::to_string(pending.start) + " is not <= " + std::to_string(lines.end));
      }
      pending.end = lines.end;
      return true;
    }
    const LineRange handed = pending;
    pending = lines;
    SinkAnswer go = sink_context(handed.start);
    if (!go.ok() || !go.value()) return go;
    return sink_matched(handed);
  }

  // Inverted: the lines between the matches' lines, one per call.
  SinkAnswer sink_inverted() {
    Found found = find();
    if (!found.ok()) return std::move(found).take_error();
    const auto from = static_cast<std::size_t>(core_.pos());
    std::size_t upto = haystack_.size();
    if (found.value()) {
      const LineRange lines =
          lines_of(static_cast<std::size_t>(found.value()->start()), static_cast<std::size_t>(found.value()->end()));
      upto = lines.start;
      advance(lines.start, lines.end);
    } else {
      core_.set_pos(haystack_.size());
    }
    if (from == upto) return true;
    SinkAnswer go = sink_context(from);
    if (!go.ok() || !go.value()) return go;
    LineStepper stepper(byte_, from, upto);
    while (const std::optional<std::pair<std::size_t, std::size_t>> line = stepper.next_line(haystack_)) {
      go = sink_matched(LineRange{line->first, line->second});
      if (!go.ok() || !go.value()) return go;
    }
    return true;
  }

  // The whole lines a match touches. An empty match just after a lone CR
  // that ends the haystack (under CRLF) lies past the last line, like one
  // after a final terminator, and touches none.
  LineRange lines_of(std::size_t start, std::size_t end) const {
    if (matcher::is_past_final_lone_cr(haystack_, start, searcher_.line_terminator())) return LineRange{start, start};
    return locate_line(haystack_, byte_, start, end);
  }

  // The context that comes before a range starting at `upto`.
  SinkAnswer sink_context(std::size_t upto) {
    if (searcher_.passthru()) return core_.passthru_context_by_line(haystack_, upto);
    SinkAnswer go = core_.after_context_by_line(haystack_, upto);
    if (!go.ok() || !go.value()) return go;
    return core_.before_context_by_line(haystack_, upto);
  }

  // Hands lines over as one MatchedLines; an empty range stops the search.
  SinkAnswer sink_matched(LineRange lines) {
    if (lines.start == lines.end) return false;
    return core_.matched(haystack_, lines.start, lines.end);
  }

  const LineSearcher& searcher_;
  const M& matcher_;
  SearchCore<M, S> core_;
  std::string_view haystack_;
  std::uint8_t byte_;
  // The lines of the matches found so far and not yet handed over.
  std::optional<LineRange> pending_match_;
};

}  // namespace zk::searcher
