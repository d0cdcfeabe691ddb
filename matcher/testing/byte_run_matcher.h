// A test matcher of runs of one byte, empty runs included: at every offset it
// matches the longest run of its byte there, possibly empty. It cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "matcher/byte_set.h"
#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/no_error.h"
#include "matcher/pattern_matcher.h"
#include "matcher/testing/test_captures.h"
#include "platform/result.h"

namespace zk::matcher::testing {

// A match exists at every offset up to and including the haystack's end, so no search here has to
// move forward to find one.
class ByteRunMatcher {
 public:
  using Error = NoError;
  using Captures = TestCaptures;

  explicit ByteRunMatcher(std::uint8_t byte) : byte_(byte) {}

  std::optional<LineTerminator> line_terminator() const { return std::nullopt; }
  // A match holds nothing but repeats of `byte_`, so every other byte can be declared.
  std::optional<ByteSet> never_matching_bytes() const {
    ByteSet never = ByteSet::full();
    never.remove(byte_);
    return never;
  }
  // The match starts at `at` itself, even when empty: for byte 'a' in "baac", offset 0 gives 0..0,
  // offset 1 gives 1..3 and offset 4 gives 4..4. Past the end there is none.
  platform::Result<std::optional<MatchRange>, NoError> find_at(std::string_view haystack, std::size_t at) const {
    if (at > haystack.size()) return std::optional<MatchRange>{};
    std::size_t end = at;
    while (end < haystack.size() && static_cast<std::uint8_t>(haystack[end]) == byte_) ++end;
    return std::optional<MatchRange>(MatchRange(at, end));
  }
  // For byte 'a' in "baac" the callback gets 0..0, 1..3 and 4..4; the empty match at 3 is dropped
  // because the previous match ended there.
  template <typename Callback>
  platform::Result<void, NoError> find_iter_at(std::string_view haystack, std::size_t at, Callback&& callback) const {
    return iterate_matches(*this, haystack, at, callback);
  }
  platform::Result<std::optional<std::uint64_t>, NoError> find_match_end(std::string_view haystack) const {
    // Offset 0 lies within every haystack, even an empty one, so find_at has a match here and the
    // unchecked dereference holds.
    return std::optional<std::uint64_t>(find_at(haystack, 0).value()->end());
  }
  platform::Result<std::optional<LineCandidate>, NoError> find_candidate_line(std::string_view haystack) const {
    return std::optional<LineCandidate>(LineCandidate::confirmed(*find_match_end(haystack).value()));
  }
  platform::Result<Captures, NoError> new_captures() const { return TestCaptures(1); }
  platform::Result<bool, NoError> captures_at(std::string_view haystack, std::size_t at, Captures& captures) const {
    captures.clear();
    // iterate_captures reads the match back from group 0, so that group must be set whenever this
    // answers true.
    const std::optional<MatchRange> found = find_at(haystack, at).value();
    captures.set(0, found);
    return found.has_value();
  }
  template <typename Callback>
  platform::Result<void, NoError> captures_iter_at(std::string_view haystack, std::size_t at, Captures& captures,
                                                   Callback&& callback) const {
    return iterate_captures(*this, haystack, at, captures, callback);
  }
  std::optional<std::size_t> capture_index(std::string_view) const { return std::nullopt; }

 private:
  std::uint8_t byte_;
};

static_assert(PatternMatcher<ByteRunMatcher>);

}  // namespace zk::matcher::testing
