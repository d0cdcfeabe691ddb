// The line-by-line search core: the state machine that searches one
// haystack, buffer by buffer, and reports to a sink.
//
// Each buffer it is given holds whole lines (the last may lack its
// terminator only where the data ends). When the matcher cannot match the
// line terminator the fast path asks for one candidate line over the rest of
// the buffer and confirms only that line; otherwise every line is matched on
// its own (the slow path). The lines between two matches of an inverted
// search, and every line of a matcher that matches every line, are handed
// over as runs: the binary byte is looked for once per block of a run, the
// line number moves on by one per line, a sink that only counts takes a
// whole block as one number (the terminators counted in one vector pass),
// and a sink that prints lines as they are takes a block in one call, with
// the answers the line-by-line road would give. An inverted search looks
// for the next match in windows of about a block, so that a window's lines
// are handed over while they are in cache. The core hands over
// matched lines, before-, after- and passthru-context lines and context
// breaks, counts line numbers lazily (only up to lines handed over and up to
// the roll point), looks for binary bytes in the ranges it hands over when
// the haystack is held whole in memory, and tells the reader search how much
// of a searched buffer may be dropped. It belongs to one search of one
// haystack; it allocates nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "matcher/line_terminator.h"
#include "matcher/pattern_matcher.h"
#include "platform/fatal.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "searcher/line_searcher.h"
#include "searcher/lines.h"
#include "searcher/sink.h"

namespace zk::searcher {

// A line as [start, end) buffer positions.
struct LineRange {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Widens [s, e) of `buffer` to whole lines ending at `terminator`.
inline LineRange locate_line(std::string_view buffer, std::uint8_t terminator, std::size_t s, std::size_t e) {
  LineRange line;
  if (s == 0 || static_cast<std::uint8_t>(buffer[s - 1]) == terminator) {
    // The common case of a match at a line start needs no backward search.
    line.start = s;
  } else {
    const std::optional<std::size_t> before = find_last_byte(buffer.substr(0, s), terminator);
    line.start = before ? *before + 1 : 0;
  }
  if (e > line.start && static_cast<std::uint8_t>(buffer[e - 1]) == terminator) {
    line.end = e;
  } else if (const std::optional<std::size_t> after = find_byte(slice(buffer, e, buffer.size()), terminator)) {
    line.end = e + *after + 1;
  } else {
    line.end = buffer.size();
  }
  return line;
}

// Searches one haystack for matcher M and reports to sink S. Holds the
// searcher and matcher read-only and the sink exclusively.
template <matcher::PatternMatcher M, SearchSink S>
class SearchCore {
 public:
  // `binary`: the core itself looks for the binary byte in every range it
  // hands over (haystacks held whole in memory).
  SearchCore(const LineSearcher& searcher, const M& matcher, S& sink, bool binary)
      : searcher_(searcher),
        matcher_(matcher),
        sink_(sink),
        terminator_(searcher.line_terminator()),
        byte_(searcher.line_terminator().as_byte()),
        binary_(binary),
        every_line_(matcher::matches_every_line(matcher) && !searcher.stop_on_nonmatch()),
        line_number_(searcher.line_number() ? std::optional<std::uint64_t>(1) : std::nullopt) {}

  // The next buffer position not yet searched.
  std::uint64_t pos() const { return pos_; }
  void set_pos(std::uint64_t pos) { pos_ = pos; }
  // Where detect_binary found the binary byte (a buffer position).
  std::optional<std::uint64_t> binary_byte_offset() const { return binary_byte_offset_; }

  SinkAnswer begin() {
    SinkAnswer began = sink_.begin(searcher_);
    if constexpr (LineRunSink<S>) {
      if (began.ok() && began.value()) counts_runs_ = !has_context() && sink_.counts_line_runs(searcher_);
    }
    return began;
  }
  SinkAnswer binary_data(std::uint64_t offset) { return sink_.binary_data(searcher_, offset); }
  platform::Result<void, platform::IoError> finish(std::uint64_t byte_count,
                                                   std::optional<std::uint64_t> binary_byte_offset) {
    return sink_.finish(searcher_, SearchFinish{byte_count, binary_byte_offset});
  }

  // Searches `buffer` from pos to its end. True: searched to the end (pos
  // is then the buffer length). False: stop (the sink said so, binary data
  // under Quit, or stop-on-nonmatch fired).
  SinkAnswer match_by_line(std::string_view buffer) {
    if (takes_fast_path()) return match_by_line_fast(buffer);
    return match_by_line_slow(buffer);
  }

  // How many bytes of the searched `buffer` the line buffer may drop: all of
  // it without context, else enough to keep the context that may still be
  // needed. Positions restart at 0 for the next buffer.
  std::size_t roll(std::string_view buffer) {
    std::size_t amount = buffer.size();
    const std::uint64_t before = searcher_.before_context();
    const std::uint64_t after = searcher_.after_context();
    if (before != 0 || after != 0) {
      const std::size_t kept_start = preceding_lines_start(buffer, byte_, std::max(before, after));
      amount = std::max(kept_start, last_line_visited_);
    }
    count_lines(buffer, amount);
    clear_of_binary_ = {};
    absolute_byte_offset_ += amount;
    last_line_counted_ = 0;
    last_line_visited_ = 0;
    pos_ = buffer.size() - amount;
    return amount;
  }

  // Looks for the binary byte in [start, end) of `buffer`; true when the
  // search must stop.
  SinkAnswer detect_binary(std::string_view buffer, std::size_t start, std::size_t end) {
    const BinaryPolicy policy = searcher_.binary_policy();
    if (binary_byte_offset_) return policy.kind == BinaryKind::Quit;
    if (policy.kind == BinaryKind::None) return false;
    const std::optional<std::size_t> found = first_binary_byte(buffer, start, end, policy.byte);
    if (!found) return false;
    const std::uint64_t offset = *found;
    binary_byte_offset_ = offset;
    SinkAnswer answer = sink_.binary_data(searcher_, offset);
    if (!answer.ok()) return answer;
    if (!answer.value()) return true;
    return policy.kind == BinaryKind::Quit;
  }

  // Hands [start, end) of `buffer` over as matched lines.
  SinkAnswer matched(std::string_view buffer, std::size_t start, std::size_t end) {
    if (binary_ && !known_clear_of_binary(buffer, start, end)) {
      SinkAnswer stop = detect_binary(buffer, start, end);
      if (!stop.ok()) return stop;
      if (stop.value()) return false;
    }
    SinkAnswer go = context_break_at(start);
    if (!go.ok() || !go.value()) return go;
    count_lines(buffer, start);
    MatchedLines lines;
    lines.line_terminator = terminator_;
    lines.bytes = slice(buffer, start, end);
    lines.absolute_byte_offset = absolute_byte_offset_ + start;
    lines.line_number = line_number_;
    lines.buffer = buffer;
    lines.range_start = start;
    lines.range_end = end;
    SinkAnswer answer = sink_.matched(searcher_, lines);
    if (!answer.ok() || !answer.value()) return answer;
    sank_lines_to(end);
    return true;
  }

  // Up to `before_context` unvisited lines before `upto`, as Before context.
  SinkAnswer before_context_by_line(std::string_view buffer, std::size_t upto) {
    check_not_before_visited(upto);
    const std::uint64_t count = searcher_.before_context();
    if (count == 0 || last_line_visited_ == upto) return true;
    const std::size_t first =
        last_line_visited_ +
        preceding_lines_start(buffer.substr(last_line_visited_, upto - last_line_visited_), byte_, count - 1);
    LineStepper lines(byte_, first, upto);
    while (const std::optional<std::pair<std::size_t, std::size_t>> line = lines.next_line(buffer)) {
      SinkAnswer go = context_break_at(line->first);
      if (!go.ok() || !go.value()) return go;
      go = context(buffer, line->first, line->second, ContextKind::Before);
      if (!go.ok() || !go.value()) return go;
    }
    return true;
  }

  // The unvisited lines before `upto` as After context, while some is left.
  SinkAnswer after_context_by_line(std::string_view buffer, std::size_t upto) {
    check_not_before_visited(upto);
    if (after_context_left_ == 0) return true;
    LineStepper lines(byte_, last_line_visited_, upto);
    while (const std::optional<std::pair<std::size_t, std::size_t>> line = lines.next_line(buffer)) {
      SinkAnswer go = context(buffer, line->first, line->second, ContextKind::After);
      if (!go.ok() || !go.value()) return go;
      if (after_context_left_ == 0) break;
    }
    return true;
  }

  // The unvisited lines before `upto` as Passthru context.
  SinkAnswer passthru_context_by_line(std::string_view buffer, std::size_t upto) {
    check_not_before_visited(upto);
    LineStepper lines(byte_, last_line_visited_, upto);
    while (const std::optional<std::pair<std::size_t, std::size_t>> line = lines.next_line(buffer)) {
      SinkAnswer go = context(buffer, line->first, line->second, ContextKind::Passthru);
      if (!go.ok() || !go.value()) return go;
    }
    return true;
  }

 private:
  using Found = platform::Result<std::optional<LineRange>, platform::IoError>;

  // How far past a range the binary byte is looked for, so that ranges
  // handed over one line at a time are scanned in long stretches.
  static constexpr std::size_t kBinaryLookahead = 64 * 1024;
  // The bytes of a run of matched lines handed over at a time.
  static constexpr std::size_t kRunBlock = 64 * 1024;

  // A stretch of a buffer known to hold no binary byte.
  struct ClearStretch {
    const char* data = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
  };

  // Whether [start, end) lies in the stretch last scanned clear, so that
  // detect_binary would answer false without a scan (the binary byte not
  // yet found, and a policy that looks for it).
  bool known_clear_of_binary(std::string_view buffer, std::size_t start, std::size_t end) const {
    return !binary_byte_offset_ && buffer.data() == clear_of_binary_.data && start >= clear_of_binary_.start &&
           end <= clear_of_binary_.end;
  }

  // The buffer position of the first `byte` in [start, end), or none. A
  // range inside the stretch last scanned clear is not scanned again; a scan
  // reaches up to kBinaryLookahead past the range, so the bytes of a run of
  // ranges are scanned about once, and at most the length of each range
  // twice.
  std::optional<std::size_t> first_binary_byte(std::string_view buffer, std::size_t start, std::size_t end,
                                               std::uint8_t byte) {
    if (buffer.data() == clear_of_binary_.data && start >= clear_of_binary_.start && end <= clear_of_binary_.end) {
      return std::nullopt;
    }
    const std::size_t scan_end = std::max(end, std::min(buffer.size(), start + kBinaryLookahead));
    const std::optional<std::size_t> found = find_byte(slice(buffer, start, scan_end), byte);
    if (found && start + *found < end) return start + *found;
    clear_of_binary_ = ClearStretch{buffer.data(), start, found ? start + *found : scan_end};
    return std::nullopt;
  }

  // The fast path needs a matcher that cannot match the terminator; a
  // matcher declaring the NUL terminator always takes the slow path.
  bool takes_fast_path() const {
    if (searcher_.passthru()) return false;
    if (searcher_.stop_on_nonmatch() && has_matched_) return false;
    const std::optional<matcher::LineTerminator> own = matcher_.line_terminator();
    if (own && *own == matcher::LineTerminator::byte(0)) return false;
    if (own && *own == terminator_) return true;
    const std::optional<matcher::ByteSet> never = matcher_.never_matching_bytes();
    return never && never->contains(byte_);
  }

  SinkAnswer match_by_line_fast(std::string_view buffer) {
    const bool context = has_context();
    while (pos_ < buffer.size()) {
      if (searcher_.stop_on_nonmatch() && has_matched_) return match_by_line_slow(buffer);
      if (every_line_) {
        // Every line matches: inverted, no line is handed over (nothing
        // was, so no context is owed); otherwise every line is.
        if (searcher_.invert_match()) {
          pos_ = buffer.size();
          break;
        }
        SinkAnswer go = every_line_step(buffer);
        if (!go.ok() || !go.value()) return go;
        continue;
      }
      if (searcher_.invert_match()) {
        SinkAnswer go = inverted_step(buffer);
        if (!go.ok() || !go.value()) return go;
        continue;
      }
      Found found = next_matching_line(buffer, static_cast<std::size_t>(pos_), buffer.size());
      if (!found.ok()) return std::move(found).take_error();
      if (!found.value()) break;
      const LineRange line = *found.value();
      has_matched_ = true;
      if (context) {
        SinkAnswer go = after_context_by_line(buffer, line.start);
        if (!go.ok() || !go.value()) return go;
        go = before_context_by_line(buffer, line.start);
        if (!go.ok() || !go.value()) return go;
      }
      pos_ = line.end;
      SinkAnswer go = matched(buffer, line.start, line.end);
      if (!go.ok() || !go.value()) return go;
    }
    SinkAnswer go = after_context_by_line(buffer, buffer.size());
    if (!go.ok() || !go.value()) return go;
    pos_ = buffer.size();
    return true;
  }

  // The next line of [p, limit) that matches, `limit` a line end or the
  // buffer's end: one candidate search over the rest of that range, and a
  // confirmation of candidate lines on their own. No match crosses a line
  // end, so a line before `limit` is found as a search to the buffer's end
  // would find it.
  Found next_matching_line(std::string_view buffer, std::size_t p, std::size_t limit) {
    while (p < limit) {
      auto candidate = matcher_.find_candidate_line(slice(buffer, p, limit));
      if (!candidate.ok()) return platform::make_err(SinkError::error_message(candidate.error()));
      if (!candidate.value()) return std::optional<LineRange>{};
      const std::size_t at = p + static_cast<std::size_t>(candidate.value()->offset);
      const LineRange line = locate_line(buffer, byte_, at, at);
      // A match past the last line (an empty match after the buffer's final
      // terminator) does not count; neither does a candidate there. One at
      // `limit` belongs to the line after the range.
      if (line.start >= limit) return std::optional<LineRange>{};
      const std::string_view whole = slice(buffer, line.start, line.end);
      if (candidate.value()->kind == matcher::LineCandidate::Kind::Confirmed &&
          !matcher::is_past_final_lone_cr(whole, at - line.start, terminator_)) {
        return std::optional<LineRange>(line);
      }
      auto holds = line_holds_match(whole);
      if (!holds.ok()) return std::move(holds).take_error();
      if (holds.value()) return std::optional<LineRange>(line);
      p = line.end;
    }
    return std::optional<LineRange>{};
  }

  // Whether `line` (a whole line, with its terminator when it has one)
  // matches on its own: the matcher sees it without its terminator. Under
  // CRLF a last line ending in a lone CR is asked again for its leftmost
  // match when the first match ends at its very end, since an empty match
  // after that CR lies past the line and does not count.
  platform::Result<bool, platform::IoError> line_holds_match(std::string_view line) const {
    const std::string_view stripped = matcher::strip_line_terminator(line, terminator_);
    auto end = matcher_.find_match_end(stripped);
    if (!end.ok()) return platform::make_err(SinkError::error_message(end.error()));
    if (!end.value()) return false;
    if (!matcher::is_past_final_lone_cr(line, static_cast<std::size_t>(*end.value()), terminator_)) return true;
    auto leftmost = matcher_.find_at(stripped, 0);
    if (!leftmost.ok()) return platform::make_err(SinkError::error_message(leftmost.error()));
    return leftmost.value() &&
           !matcher::is_past_final_lone_cr(line, static_cast<std::size_t>(leftmost.value()->start()), terminator_);
  }

  // Hands the lines from pos up to the next matching line over as matches,
  // looking for it in windows of about kRunBlock bytes, so that the lines of
  // a window are handed over while the search has them in cache.
  SinkAnswer inverted_step(std::string_view buffer) {
    const std::size_t start = static_cast<std::size_t>(pos_);
    const std::size_t window_end = block_end(buffer, start, buffer.size());
    Found found = next_matching_line(buffer, start, window_end);
    if (!found.ok()) return std::move(found).take_error();
    std::size_t end = window_end;
    if (found.value()) {
      end = found.value()->start;
      pos_ = found.value()->end;
      // Under stop-on-nonmatch the matching line after a run of handed-over
      // lines is the first that fails: leave it to the slow path, which
      // hands it over as after-context when some is left and then stops.
      if (searcher_.stop_on_nonmatch() && start != end) pos_ = end;
    } else {
      pos_ = window_end;
    }
    if (start == end) return true;
    has_matched_ = true;
    SinkAnswer go = after_context_by_line(buffer, start);
    if (!go.ok() || !go.value()) return go;
    go = before_context_by_line(buffer, start);
    if (!go.ok() || !go.value()) return go;
    return matched_lines(buffer, start, end, false);
  }

  // Hands every line from pos to the buffer's end over as a match, as the
  // candidate search would find them one by one when every line matches:
  // pos is the end of the last line handed over.
  SinkAnswer every_line_step(std::string_view buffer) {
    const std::size_t start = static_cast<std::size_t>(pos_);
    has_matched_ = true;
    if (has_context()) {
      SinkAnswer go = after_context_by_line(buffer, start);
      if (!go.ok() || !go.value()) return go;
      go = before_context_by_line(buffer, start);
      if (!go.ok() || !go.value()) return go;
    }
    return matched_lines(buffer, start, buffer.size(), true);
  }

  // Hands every line of [start, end) over as a match, one line per event,
  // with the calls matched would make line by line. The binary byte is
  // looked for once over the whole range; the line that holds it goes
  // through matched, so the binary rules stay in one place. `moves_pos`:
  // pos follows each line handed over (else the caller has set it).
  SinkAnswer matched_lines(std::string_view buffer, std::size_t start, std::size_t end, bool moves_pos) {
    while (start < end) {
      // Blocks of whole lines of about kRunBlock bytes, so that the line
      // ends or the count read the bytes the binary check has just read.
      const std::size_t this_block_end = block_end(buffer, start, end);
      std::size_t clear_end = this_block_end;
      if (const std::optional<std::size_t> binary_line = line_needing_binary_check(buffer, start, this_block_end)) {
        clear_end = *binary_line;
      }
      SinkAnswer go = matched_clear_lines(buffer, start, clear_end, moves_pos);
      if (!go.ok() || !go.value()) return go;
      if (clear_end == this_block_end) {
        start = this_block_end;
        continue;
      }
      const std::optional<std::size_t> after = find_byte(slice(buffer, clear_end, end), byte_);
      const std::size_t line_end = after ? clear_end + *after + 1 : end;
      if (moves_pos) pos_ = line_end;
      go = matched(buffer, clear_end, line_end);
      if (!go.ok() || !go.value()) return go;
      start = line_end;
    }
    return true;
  }

  // The end of the block of whole lines from `start` (a line start) of about
  // kRunBlock bytes: the end of the line holding byte start + kRunBlock, or
  // `end` (a line end) when that lies before it.
  std::size_t block_end(std::string_view buffer, std::size_t start, std::size_t end) const {
    if (end - start <= kRunBlock) return end;
    const std::optional<std::size_t> after = find_byte(slice(buffer, start + kRunBlock, end), byte_);
    return after ? start + kRunBlock + *after + 1 : end;
  }

  // The start of the first line of [start, end) for which matched's binary
  // check would do anything (find the binary byte, or stop under Quit once
  // it is known), or none.
  std::optional<std::size_t> line_needing_binary_check(std::string_view buffer, std::size_t start,
                                                       std::size_t end) {
    if (!binary_) return std::nullopt;
    const BinaryPolicy policy = searcher_.binary_policy();
    if (binary_byte_offset_) {
      if (policy.kind == BinaryKind::Quit) return start;
      return std::nullopt;
    }
    if (policy.kind == BinaryKind::None) return std::nullopt;
    const std::optional<std::size_t> found = first_binary_byte(buffer, start, end, policy.byte);
    if (!found) return std::nullopt;
    const std::optional<std::size_t> before = find_last_byte(slice(buffer, start, *found), byte_);
    return before ? start + *before + 1 : start;
  }

  // Hands the lines of [start, end), clear of binary checks, over as
  // matches: as one count to a sink that counts runs, else line by line,
  // the line number moved on by one per line.
  SinkAnswer matched_clear_lines(std::string_view buffer, std::size_t start, std::size_t end, bool moves_pos) {
    if (start == end) return true;
    if constexpr (LineRunSink<S>) {
      if (counts_runs_) return matched_run(buffer, start, end, moves_pos);
    }
    if constexpr (LineBlockSink<S>) {
      if (sink_.prints_line_blocks(searcher_)) return matched_block(buffer, start, end, moves_pos);
    }
    // Only the first line can follow a gap; the others follow the line
    // before them.
    SinkAnswer go = context_break_at(start);
    if (!go.ok() || !go.value()) return go;
    count_lines(buffer, start);
    const std::uint64_t after_context = searcher_.after_context();
    LineStepper stepper(byte_, start, end);
    while (const std::optional<std::pair<std::size_t, std::size_t>> line = stepper.next_line(buffer)) {
      if (moves_pos) pos_ = line->second;
      MatchedLines lines;
      lines.line_terminator = terminator_;
      lines.bytes = slice(buffer, line->first, line->second);
      lines.absolute_byte_offset = absolute_byte_offset_ + line->first;
      lines.line_number = line_number_;
      lines.buffer = buffer;
      lines.range_start = line->first;
      lines.range_end = line->second;
      SinkAnswer answer = sink_.matched(searcher_, lines);
      if (!answer.ok() || !answer.value()) return answer;
      last_line_visited_ = line->second;
      after_context_left_ = after_context;
      has_sunk_ = true;
      // Every line but the range's last ends with the terminator.
      if (line_number_ && line->second != end) {
        ++*line_number_;
        last_line_counted_ = line->second;
      }
    }
    return true;
  }

  // Whether the last line of `lines` (non-empty) lacks its terminator.
  bool ends_open(std::string_view lines) const { return static_cast<std::uint8_t>(lines.back()) != byte_; }

  // The state after a sink took the matched lines up to `end`.
  void sank_lines_to(std::size_t end) {
    last_line_visited_ = end;
    after_context_left_ = searcher_.after_context();
    has_sunk_ = true;
  }

  // The lines of [start, end) handed to a printing sink as one block, with
  // the state line by line would leave: pos, the last line visited and the
  // line number (counted to the block's end, which count_lines continues
  // as it would from the last line's start).
  SinkAnswer matched_block(std::string_view buffer, std::size_t start, std::size_t end, bool moves_pos) {
    SinkAnswer go = context_break_at(start);
    if (!go.ok() || !go.value()) return go;
    count_lines(buffer, start);
    const std::string_view bytes = slice(buffer, start, end);
    const std::uint64_t terminators = count_terminators(bytes, byte_);
    MatchedLineBlock block;
    block.line_terminator = terminator_;
    block.bytes = bytes;
    block.absolute_byte_offset = absolute_byte_offset_ + start;
    block.line_number = line_number_;
    block.line_count = terminators + (ends_open(bytes) ? 1 : 0);
    if (moves_pos) pos_ = end;
    SinkAnswer answer = sink_.matched_line_block(searcher_, block);
    if (!answer.ok() || !answer.value()) return answer;
    sank_lines_to(end);
    if (line_number_) {
      *line_number_ += terminators;
      last_line_counted_ = end;
    }
    return true;
  }

  // The lines of [start, end) told to a counting sink as one number.
  SinkAnswer matched_run(std::string_view buffer, std::size_t start, std::size_t end, bool moves_pos) {
    const std::string_view bytes = slice(buffer, start, end);
    const std::uint64_t count = count_terminators(bytes, byte_) + (ends_open(bytes) ? 1 : 0);
    const LineRunAnswer answer = sink_.matched_line_run(searcher_, count);
    if (answer.go_on) {
      if (moves_pos) pos_ = end;
      sank_lines_to(end);
      return true;
    }
    // Stopped at the last line taken: pos is its end, as line by line.
    if (moves_pos) {
      LineStepper stepper(byte_, start, end);
      for (std::uint64_t i = 0; i < answer.taken; ++i) {
        if (const std::optional<std::pair<std::size_t, std::size_t>> line = stepper.next_line(buffer)) {
          pos_ = line->second;
        }
      }
    }
    return false;
  }

  // Every line from pos matched on its own.
  SinkAnswer match_by_line_slow(std::string_view buffer) {
    LineStepper lines(byte_, static_cast<std::size_t>(pos_), buffer.size());
    while (const std::optional<std::pair<std::size_t, std::size_t>> line = lines.next_line(buffer)) {
      auto holds = line_holds_match(slice(buffer, line->first, line->second));
      if (!holds.ok()) return std::move(holds).take_error();
      pos_ = line->second;
      const bool succeeds = holds.value() != searcher_.invert_match();
      SinkAnswer go = true;
      if (succeeds) {
        has_matched_ = true;
        go = before_context_by_line(buffer, line->first);
        if (!go.ok() || !go.value()) return go;
        go = matched(buffer, line->first, line->second);
      } else if (after_context_left_ >= 1) {
        go = context(buffer, line->first, line->second, ContextKind::After);
      } else if (searcher_.passthru()) {
        go = context(buffer, line->first, line->second, ContextKind::Passthru);
      }
      if (!go.ok() || !go.value()) return go;
      if (searcher_.stop_on_nonmatch() && !succeeds && has_matched_) return false;
    }
    return true;
  }

  // Hands one context line over.
  SinkAnswer context(std::string_view buffer, std::size_t start, std::size_t end, ContextKind kind) {
    if (binary_ && !known_clear_of_binary(buffer, start, end)) {
      SinkAnswer stop = detect_binary(buffer, start, end);
      if (!stop.ok()) return stop;
      if (stop.value()) return false;
    }
    if (kind == ContextKind::After && after_context_left_ < 1) {
      platform::fatal_internal_error("assertion failed: self.after_context_left >= 1");
    }
    count_lines(buffer, start);
    ContextLines line;
    line.bytes = slice(buffer, start, end);
    line.kind = kind;
    line.absolute_byte_offset = absolute_byte_offset_ + start;
    line.line_number = line_number_;
    SinkAnswer answer = sink_.context(searcher_, line);
    if (!answer.ok() || !answer.value()) return answer;
    last_line_visited_ = end;
    has_sunk_ = true;
    if (kind == ContextKind::After) --after_context_left_;
    return true;
  }

  bool has_context() const { return searcher_.before_context() > 0 || searcher_.after_context() > 0; }

  // A context break before a line at `start` that does not follow the last
  // line handed over, when context is on.
  SinkAnswer context_break_at(std::size_t start) {
    if (has_context() && has_sunk_ && last_line_visited_ < start) return sink_.context_break(searcher_);
    return true;
  }

  // Line numbers counted up to `upto`.
  void count_lines(std::string_view buffer, std::size_t upto) {
    if (line_number_ && last_line_counted_ < upto) {
      *line_number_ += count_terminators(slice(buffer, last_line_counted_, upto), byte_);
      last_line_counted_ = upto;
    }
  }

  void check_not_before_visited(std::size_t upto) const {
    if (upto < last_line_visited_) platform::fatal_internal_error("assertion failed: start <= end");
  }

  const LineSearcher& searcher_;
  const M& matcher_;
  S& sink_;
  matcher::LineTerminator terminator_;
  std::uint8_t byte_;
  bool binary_;
  // The matcher matches every line (and stop-on-nonmatch is off): lines are
  // handed over without asking the matcher.
  bool every_line_;
  // The sink takes runs of matched lines as one count (set at begin; never
  // with context).
  bool counts_runs_ = false;
  std::uint64_t pos_ = 0;
  std::uint64_t absolute_byte_offset_ = 0;
  std::optional<std::uint64_t> binary_byte_offset_;
  // Reset by every roll, as its positions are those of one buffer.
  ClearStretch clear_of_binary_;
  std::optional<std::uint64_t> line_number_;
  std::size_t last_line_counted_ = 0;
  std::size_t last_line_visited_ = 0;
  std::uint64_t after_context_left_ = 0;
  bool has_sunk_ = false;
  bool has_matched_ = false;
};

}  // namespace zk::searcher
