// A test matcher: a leftmost-first alternation of literals, each optionally
// anchored at a line start.
//
// At each start position from `at` the alternatives are tried in order and
// the first that matches wins. An anchored alternative matches only at
// offset 0 or right after the line byte, so the bytes before `at` matter as
// they do for look-behind. Group 0 is the match, group i the i-th
// alternative; groups may be named. The matcher may declare a line
// terminator and a never-matching set, answer candidate lines instead of
// confirmed ones, and fail every search with a message, so that the
// searcher's and printers' paths for each can be tested. Searches are naive
// (quadratic): for short test inputs only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/byte_set.h"
#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/pattern_matcher.h"
#include "matcher/testing/test_captures.h"
#include "platform/result.h"

namespace zk::matcher::testing {

// The error of a failing test matcher: its display is the message.
struct TestMatchError {
  std::string message;
  std::string display() const { return message; }
  void append_display(std::string& out) const { out += message; }
};

struct LiteralAlternative {
  std::string literal;
  // Matches only at offset 0 or after the line byte.
  bool at_line_start = false;
  // The group's name, empty for none.
  std::string name;
};

class LiteralMatcher {
 public:
  using Error = TestMatchError;
  using Captures = TestCaptures;

  explicit LiteralMatcher(std::vector<LiteralAlternative> alternatives)
      : alternatives_(std::move(alternatives)) {}
  // Unanchored, unnamed alternatives.
  static LiteralMatcher of(std::vector<std::string> literals);

  // The matcher declares `terminator`, and (for a byte terminator) uses its
  // byte as the line byte for anchoring.
  LiteralMatcher& declare_line_terminator(LineTerminator terminator);
  LiteralMatcher& declare_never_matching(ByteSet bytes);
  // find_candidate_line answers Candidate (with the match end) instead of Confirmed.
  LiteralMatcher& answer_candidates();
  // Every search fails with `message`.
  LiteralMatcher& fail_with(std::string message);

  std::optional<LineTerminator> line_terminator() const { return terminator_; }
  std::optional<ByteSet> never_matching_bytes() const { return never_; }
  // True when the first alternative is empty (it wins at every start) and
  // searches do not fail.
  bool matches_every_line() const { return !failure_ && !alternatives_.empty() && alternatives_[0].literal.empty(); }
  platform::Result<std::optional<MatchRange>, Error> find_at(std::string_view haystack, std::size_t at) const;
  template <typename Callback>
  platform::Result<void, Error> find_iter_at(std::string_view haystack, std::size_t at, Callback&& callback) const {
    return iterate_matches(*this, haystack, at, callback);
  }
  platform::Result<std::optional<std::uint64_t>, Error> find_match_end(std::string_view haystack) const;
  platform::Result<std::optional<LineCandidate>, Error> find_candidate_line(std::string_view haystack) const;
  platform::Result<Captures, Error> new_captures() const;
  platform::Result<bool, Error> captures_at(std::string_view haystack, std::size_t at, Captures& captures) const;
  template <typename Callback>
  platform::Result<void, Error> captures_iter_at(std::string_view haystack, std::size_t at, Captures& captures,
                                                 Callback&& callback) const {
    return iterate_captures(*this, haystack, at, captures, callback);
  }
  std::optional<std::size_t> capture_index(std::string_view name) const;

 private:
  struct Found {
    MatchRange range;
    std::size_t alternative;
  };
  std::optional<Found> search(std::string_view haystack, std::size_t at) const;

  std::vector<LiteralAlternative> alternatives_;
  std::optional<LineTerminator> terminator_;
  std::optional<ByteSet> never_;
  std::uint8_t line_byte_ = '\n';
  bool candidates_ = false;
  std::optional<std::string> failure_;
};

static_assert(PatternMatcher<LiteralMatcher>);

}  // namespace zk::matcher::testing
