/*
 * Finds literals in a haystack by trying each start position in turn, and shapes the result into
 * what each matcher operation returns. The finding and capturing operations check for a configured
 * failure first, then rely on one shared search, so they agree on which match is leftmost. The
 * declaring methods change the matcher in place and return it for chaining; they belong before the
 * searches they are meant to affect.
 */
#include "matcher/testing/literal_matcher.h"

#include "platform/fatal.h"

namespace zk::matcher::testing {

using platform::make_err;
using platform::Result;

LiteralMatcher LiteralMatcher::of(std::vector<std::string> literals) {
  std::vector<LiteralAlternative> alternatives;
  for (std::string& literal : literals) alternatives.push_back({std::move(literal), false, ""});
  return LiteralMatcher(std::move(alternatives));
}

// Nothing here filters matches: a literal containing the terminator is still found, so the test
// must choose literals that fit the declaration.
LiteralMatcher& LiteralMatcher::declare_line_terminator(LineTerminator terminator) {
  terminator_ = terminator;
  line_byte_ = terminator.as_byte();
  return *this;
}

LiteralMatcher& LiteralMatcher::declare_never_matching(ByteSet bytes) {
  never_ = bytes;
  return *this;
}

LiteralMatcher& LiteralMatcher::answer_candidates() {
  candidates_ = true;
  return *this;
}

LiteralMatcher& LiteralMatcher::fail_with(std::string message) {
  failure_ = std::move(message);
  return *this;
}

// Positions form the outer loop, so an earlier start beats an earlier alternative: with "b" then
// "ab", the haystack "ab" gives 0..2 from index 1. At the same start, order decides: "a" before
// "ab" gives 0..1.
std::optional<LiteralMatcher::Found> LiteralMatcher::search(std::string_view haystack, std::size_t at) const {
  // One past the end is allowed and finds nothing, since the loop below is not entered; anything
  // larger is a caller's error.
  if (at > haystack.size() + 1) {
    platform::fatal_internal_error("invalid span: start beyond the haystack's end plus one");
  }
  // The end itself is a valid start, so that an empty literal can match there.
  for (std::size_t start = at; start <= haystack.size(); ++start) {
    // Looks at the whole haystack, not just the part from `at`: in "x\nab" a search from 2 still
    // sees the line byte at 1 and counts 2 as a line start.
    const bool line_start = start == 0 || static_cast<std::uint8_t>(haystack[start - 1]) == line_byte_;
    for (std::size_t i = 0; i < alternatives_.size(); ++i) {
      const LiteralAlternative& alternative = alternatives_[i];
      if (alternative.at_line_start && !line_start) continue;
      if (haystack.substr(start).starts_with(alternative.literal)) {
        return Found{MatchRange(start, start + alternative.literal.size()), i};
      }
    }
  }
  return std::nullopt;
}

Result<std::optional<MatchRange>, TestMatchError> LiteralMatcher::find_at(std::string_view haystack,
                                                                         std::size_t at) const {
  if (failure_) return make_err(TestMatchError{*failure_});
  if (const std::optional<Found> found = search(haystack, at)) return std::optional<MatchRange>(found->range);
  return std::optional<MatchRange>{};
}

Result<std::optional<std::uint64_t>, TestMatchError> LiteralMatcher::find_match_end(std::string_view haystack) const {
  if (failure_) return make_err(TestMatchError{*failure_});
  if (const std::optional<Found> found = search(haystack, 0)) return std::optional<std::uint64_t>(found->range.end());
  return std::optional<std::uint64_t>{};
}

Result<std::optional<LineCandidate>, TestMatchError> LiteralMatcher::find_candidate_line(
    std::string_view haystack) const {
  if (failure_) return make_err(TestMatchError{*failure_});
  const std::optional<Found> found = search(haystack, 0);
  if (!found) return std::optional<LineCandidate>{};
  const std::uint64_t end = found->range.end();
  return std::optional<LineCandidate>(candidates_ ? LineCandidate::candidate(end) : LineCandidate::confirmed(end));
}

Result<TestCaptures, TestMatchError> LiteralMatcher::new_captures() const {
  if (failure_) return make_err(TestMatchError{*failure_});
  // One group for each alternative, plus group 0 for the whole match.
  return TestCaptures(alternatives_.size() + 1);
}

Result<bool, TestMatchError> LiteralMatcher::captures_at(std::string_view haystack, std::size_t at,
                                                         TestCaptures& captures) const {
  if (failure_) return make_err(TestMatchError{*failure_});
  // Clearing first drops the groups of an earlier match, which may have come from another
  // alternative; a failing search returns before this and leaves the record as it was.
  captures.clear();
  const std::optional<Found> found = search(haystack, at);
  if (!found) return false;
  captures.set(0, found->range);
  captures.set(found->alternative + 1, found->range);
  return true;
}

std::optional<std::size_t> LiteralMatcher::capture_index(std::string_view name) const {
  for (std::size_t i = 0; i < alternatives_.size(); ++i) {
    // Unnamed alternatives are passed over, so an empty `name` finds no group; for duplicate names
    // the first wins. The result is shifted by one because group 0 is the whole match.
    if (!alternatives_[i].name.empty() && alternatives_[i].name == name) return i + 1;
  }
  return std::nullopt;
}

}  // namespace zk::matcher::testing
