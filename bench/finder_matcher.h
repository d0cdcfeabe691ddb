// A literal matcher over the substring finder, for the search benchmarks:
// the leftmost occurrence of one needle from a start offset. It may declare
// the newline terminator (the line-by-line search then takes its fast path,
// and the needle must hold no newline); without it the needle may span
// lines and multi-line search runs. An empty needle matches everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "literal/memmem/memmem.h"
#include "matcher/byte_set.h"
#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/no_error.h"
#include "matcher/pattern_matcher.h"
#include "platform/result.h"

namespace zk::bench {

// Captures of a literal match: group 0 only.
class OneGroup {
 public:
  std::optional<matcher::MatchRange> get(std::size_t index) const { return index == 0 ? match_ : std::nullopt; }
  std::optional<matcher::MatchRange> match_;
};

class FinderMatcher {
 public:
  using Error = matcher::NoError;
  using Captures = OneGroup;
  template <typename T>
  using Result = platform::Result<T, matcher::NoError>;

  // With `newline_terminated`, the matcher declares the newline terminator.
  explicit FinderMatcher(std::string_view needle, bool newline_terminated = true)
      : finder_(needle), length_(needle.size()), newline_terminated_(newline_terminated) {}

  std::optional<matcher::LineTerminator> line_terminator() const {
    if (!newline_terminated_) return std::nullopt;
    return matcher::LineTerminator::byte('\n');
  }
  std::optional<matcher::ByteSet> never_matching_bytes() const { return std::nullopt; }
  Result<std::optional<matcher::MatchRange>> find_at(std::string_view haystack, std::size_t at) const {
    if (at > haystack.size()) return std::optional<matcher::MatchRange>{};
    const std::optional<std::size_t> found = finder_.find(haystack.substr(at));
    if (!found) return std::optional<matcher::MatchRange>{};
    return std::optional<matcher::MatchRange>(matcher::MatchRange(at + *found, at + *found + length_));
  }
  template <typename Callback>
  Result<void> find_iter_at(std::string_view haystack, std::size_t at, Callback&& callback) const {
    return matcher::iterate_matches(*this, haystack, at, callback);
  }
  Result<std::optional<std::uint64_t>> find_match_end(std::string_view haystack) const {
    const std::optional<matcher::MatchRange> found = find_at(haystack, 0).value();
    if (!found) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>(found->end());
  }
  Result<std::optional<matcher::LineCandidate>> find_candidate_line(std::string_view haystack) const {
    const std::optional<std::uint64_t> end = find_match_end(haystack).value();
    if (!end) return std::optional<matcher::LineCandidate>{};
    return std::optional<matcher::LineCandidate>(matcher::LineCandidate::confirmed(*end));
  }
  Result<OneGroup> new_captures() const { return OneGroup{}; }
  Result<bool> captures_at(std::string_view haystack, std::size_t at, OneGroup& captures) const {
    captures.match_ = find_at(haystack, at).value();
    return captures.match_.has_value();
  }
  template <typename Callback>
  Result<void> captures_iter_at(std::string_view haystack, std::size_t at, OneGroup& captures,
                                Callback&& callback) const {
    return matcher::iterate_captures(*this, haystack, at, captures, callback);
  }
  std::optional<std::size_t> capture_index(std::string_view) const { return std::nullopt; }

 private:
  literal::memmem::Finder finder_;
  std::size_t length_;
  bool newline_terminated_;
};

static_assert(matcher::PatternMatcher<FinderMatcher>);

}  // namespace zk::bench
