// What a search reports: the match semantics of an engine (`MatchKind`), one
// end of a match (`MatchEnd`) and a whole match (`PatternMatch`).
//
// A `MatchEnd` carries the end of a match from a forward search and its
// start from a reverse search. A `PatternMatch` always has start <= end;
// building one otherwise is a broken invariant that stops the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "regex/util/identifiers.h"
#include "regex/util/input.h"

namespace zk::regex::util {

// The match semantics of an engine. `All` keeps every match state alive
// (overlapping and which-patterns-match searches); `LeftmostFirst` prefers,
// among matches at the leftmost start, the one a backtracking engine trying
// alternatives in pattern order finds first. `LeftmostFirst` is the default.
enum class MatchKind : std::uint8_t { All, LeftmostFirst };

// "All" or "LeftmostFirst".
std::string_view match_kind_name(MatchKind kind);

// One end of a match: its pattern and an offset (the end for a forward
// search, the start for a reverse one).
struct MatchEnd {
  PatternID pattern;
  std::size_t offset = 0;

  // "MatchEnd { pattern: PatternID(0), offset: 3 }".
  std::string debug() const;
  constexpr bool operator==(const MatchEnd&) const = default;
};

// A whole match: its pattern and its span, start at most end.
class PatternMatch {
 public:
  // A match of `pattern` over `span`; start > end stops the program with
  // "invalid match span".
  PatternMatch(PatternID pattern, SearchSpan span) : pattern_(pattern), span_(span) {
    if (span.start > span.end) fatal_invalid_match_span();
  }

  PatternID pattern() const { return pattern_; }
  SearchSpan span() const { return span_; }
  std::size_t start() const { return span_.start; }
  std::size_t end() const { return span_.end; }
  std::size_t len() const { return span_.end - span_.start; }
  bool is_empty() const { return span_.start == span_.end; }

  // "PatternMatch { pattern: PatternID(0), span: 3..7 }".
  std::string debug() const;
  bool operator==(const PatternMatch&) const = default;

 private:
  [[noreturn]] static void fatal_invalid_match_span();

  PatternID pattern_;
  SearchSpan span_;
};

}  // namespace zk::regex::util
