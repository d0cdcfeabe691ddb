// A brute-force reference of multi-line search, in whole lines: every
// leftmost-first match over the whole haystack (each search from where the
// previous match ended, one byte further after an empty match), each widened
// to the indices of the lines it touches, touching groups merged, and the
// groups (or, inverted, the lines between them) handed over with their
// context, breaks and binary checks line by line. It yields the calls a
// RecordingSink records, for a sink that never answers stop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/pattern_matcher.h"
#include "searcher/line_buffer.h"
#include "searcher/line_searcher.h"
#include "searcher/testing/recording_sink.h"

namespace zk::searcher::testing {

template <matcher::PatternMatcher M>
class MultiLineReference {
 public:
  MultiLineReference(const LineSearcher& searcher, const M& matcher, std::string_view haystack)
      : searcher_(searcher), matcher_(matcher), haystack_(haystack), byte_(searcher.line_terminator().as_byte()) {
    for (std::size_t start = 0; start < haystack.size();) {
      std::size_t end = haystack.find(static_cast<char>(byte_), start);
      end = end == std::string_view::npos ? haystack.size() : end + 1;
      starts_.push_back(start);
      ends_.push_back(end);
      start = end;
    }
  }

  std::vector<std::string> calls() {
    calls_ = {"begin"};
    const BinaryPolicy policy = searcher_.binary_policy();
    if (policy.kind != BinaryKind::None) {
      const std::size_t first = haystack_.substr(0, 65536).find(static_cast<char>(policy.byte));
      if (first != std::string_view::npos) {
        binary_ = first;
        calls_.push_back("binary " + std::to_string(first));
        if (policy.kind == BinaryKind::Quit) {
          calls_.push_back("finish 0 " + std::to_string(first));
          return calls_;
        }
      }
    }
    if (searcher_.invert_match()) {
      inverted();
    } else {
      groups();
    }
    if (!stopped_) {
      for (std::size_t i = next_; i < line_count() && !stopped_; ++i) {
        if (searcher_.passthru()) {
          context(i, "Passthru");
        } else if (left_ > 0) {
          context(i, "After");
        }
      }
    }
    if (binary_) {
      calls_.push_back("finish " + std::to_string(*binary_) + " " + std::to_string(*binary_));
    } else {
      calls_.push_back("finish " + std::to_string(haystack_.size()) + " -");
    }
    return calls_;
  }

 private:
  // Lines [first, last) of the haystack.
  struct Group {
    std::size_t first;
    std::size_t last;
  };

  std::size_t line_count() const { return starts_.size(); }
  // The index of the line holding byte p. The end of the haystack belongs
  // to its last line when that has no terminator, else to no line (the line
  // count).
  std::size_t line_of(std::size_t p) const {
    for (std::size_t i = 0; i < line_count(); ++i) {
      if (starts_[i] <= p && p < ends_[i]) return i;
    }
    const bool open_last_line = !haystack_.empty() && static_cast<std::uint8_t>(haystack_.back()) != byte_;
    return open_last_line ? line_count() - 1 : line_count();
  }
  std::size_t line_start(std::size_t i) const { return i < line_count() ? starts_[i] : haystack_.size(); }

  // The lines a match touches: from the line of its start to the line it
  // ends in, or to the line it ends just after when it ends with a terminator.
  Group widen(matcher::MatchRange match) const {
    const auto start = static_cast<std::size_t>(match.start());
    const auto end = static_cast<std::size_t>(match.end());
    // Under CRLF a final lone CR ends the input: the spot after it lies past
    // the last line.
    if (searcher_.line_terminator().is_crlf() && start == haystack_.size() && !haystack_.empty() &&
        haystack_.back() == '\r') {
      return Group{line_count(), line_count()};
    }
    Group group{line_of(start), line_count()};
    if (end > line_start(group.first) && static_cast<std::uint8_t>(haystack_[end - 1]) == byte_) {
      group.last = line_of(end - 1) + 1;
    } else if (end < haystack_.size()) {
      group.last = line_of(end) + 1;
    }
    return group;
  }

  std::optional<matcher::MatchRange> find(std::size_t pos) const { return matcher_.find_at(haystack_, pos).value(); }

  void groups() {
    std::optional<Group> pending;
    for (std::size_t pos = 0; pos < haystack_.size() && !stopped_;) {
      const std::optional<matcher::MatchRange> match = find(pos);
      if (!match) break;
      pos = static_cast<std::size_t>(match->end());
      if (match->is_empty() && pos < haystack_.size()) ++pos;
      const Group group = widen(*match);
      if (pending && pending->last >= group.first) {
        pending->last = group.last;
        continue;
      }
      if (pending) hand_over(*pending);
      pending = group;
    }
    // An empty group (past the last line) holds no line; the context before
    // it is still handed over.
    if (pending && !stopped_) {
      if (pending->first < pending->last) {
        hand_over(*pending);
      } else {
        context_before(pending->first);
      }
    }
  }

  void inverted() {
    for (std::size_t pos = 0; pos < haystack_.size() && !stopped_;) {
      const std::size_t from = line_of(pos);
      std::size_t upto = line_count();
      if (const std::optional<matcher::MatchRange> match = find(pos)) {
        const Group group = widen(*match);
        upto = group.first;
        pos = group.first < group.last ? ends_[group.last - 1] : haystack_.size();
      } else {
        pos = haystack_.size();
      }
      if (from >= upto) continue;
      context_before(from);
      for (std::size_t i = from; i < upto && !stopped_; ++i) matched(Group{i, i + 1});
    }
  }

  void hand_over(Group group) {
    context_before(group.first);
    if (!stopped_) matched(group);
  }

  // The context handed over before a range starting at line `upto`.
  void context_before(std::size_t upto) {
    if (searcher_.passthru()) {
      for (std::size_t i = next_; i < upto && !stopped_; ++i) context(i, "Passthru");
      return;
    }
    for (std::size_t i = next_; i < upto && left_ > 0 && !stopped_; ++i) context(i, "After");
    const std::uint64_t before = searcher_.before_context();
    if (before == 0 || stopped_ || next_ >= upto) return;
    const std::size_t first = std::max<std::size_t>(next_, upto >= before ? upto - before : 0);
    for (std::size_t i = first; i < upto && !stopped_; ++i) {
      maybe_break(i);
      context(i, "Before");
    }
  }

  void maybe_break(std::size_t line) {
    const bool context_on = searcher_.before_context() > 0 || searcher_.after_context() > 0;
    if (context_on && sunk_ && next_ < line) calls_.push_back("break");
  }

  // True when the bytes of lines [first, last) hold the binary byte under Quit.
  bool quits(std::size_t first, std::size_t last) {
    const BinaryPolicy policy = searcher_.binary_policy();
    if (binary_) return policy.kind == BinaryKind::Quit;
    if (policy.kind == BinaryKind::None) return false;
    const std::size_t from = starts_[first];
    const std::size_t found = haystack_.substr(from, ends_[last - 1] - from).find(static_cast<char>(policy.byte));
    if (found == std::string_view::npos) return false;
    binary_ = from + found;
    calls_.push_back("binary " + std::to_string(*binary_));
    return policy.kind == BinaryKind::Quit;
  }

  std::string prefix(std::size_t line) const {
    return (searcher_.line_number() ? std::to_string(line + 1) : std::string("-")) + " @" +
           std::to_string(starts_[line]) + " ";
  }

  void context(std::size_t line, const char* kind) {
    if (quits(line, line + 1)) {
      stopped_ = true;
      return;
    }
    calls_.push_back("context " + std::string(kind) + " " + prefix(line) +
                     escape_bytes(haystack_.substr(starts_[line], ends_[line] - starts_[line])));
    next_ = line + 1;
    sunk_ = true;
    if (std::string_view(kind) == "After") --left_;
  }

  void matched(Group group) {
    if (quits(group.first, group.last)) {
      stopped_ = true;
      return;
    }
    maybe_break(group.first);
    const std::size_t from = starts_[group.first];
    calls_.push_back("matched " + prefix(group.first) +
                     escape_bytes(haystack_.substr(from, ends_[group.last - 1] - from)));
    next_ = group.last;
    left_ = searcher_.after_context();
    sunk_ = true;
  }

  const LineSearcher& searcher_;
  const M& matcher_;
  std::string_view haystack_;
  std::uint8_t byte_;
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> ends_;
  std::vector<std::string> calls_;
  // The index of the line after the last one handed over.
  std::size_t next_ = 0;
  std::uint64_t left_ = 0;
  bool sunk_ = false;
  bool stopped_ = false;
  std::optional<std::size_t> binary_;
};

// The calls a RecordingSink records for a multi-line search of `haystack`.
template <matcher::PatternMatcher M>
std::vector<std::string> reference_multi_line_search(const LineSearcher& searcher, const M& matcher,
                                                     std::string_view haystack) {
  return MultiLineReference<M>(searcher, matcher, haystack).calls();
}

}  // namespace zk::searcher::testing
