// The UTF-8 split retry: a search whose regex can match the empty string and
// must report matches only at UTF-8 character boundaries throws away an
// empty match that falls inside an encoded code point and searches again.
//
// Written once over the engine's own search operation, so every engine
// shares it. The search is called as `search(input)` and returns either
// `std::optional<MatchEnd>` (an engine that cannot fail) or
// `platform::Result<std::optional<MatchEnd>, MatchError>`; the retry
// returns the same type. An anchored search has nowhere else to start: its
// first match stands or falls on its own offset. Otherwise each attempt
// shrinks a copy of the span by one byte (its start for forward searches,
// its end for reverse ones) and is a complete new search whose result
// replaces the earlier match, so a retry makes at most as many attempts as
// the span is long, and an error of an attempt ends it unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/result.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"

namespace zk::regex::util {

namespace detail {

template <typename R>
struct RetryResult;

template <>
struct RetryResult<std::optional<MatchEnd>> {
  static bool failed(const std::optional<MatchEnd>&) { return false; }
  static std::optional<MatchEnd> match(const std::optional<MatchEnd>& result) { return result; }
};

template <>
struct RetryResult<platform::Result<std::optional<MatchEnd>, MatchError>> {
  using R = platform::Result<std::optional<MatchEnd>, MatchError>;
  static bool failed(const R& result) { return !result.ok(); }
  static std::optional<MatchEnd> match(const R& result) { return result.value(); }
};

// The retry loop of both directions: `shrink` moves the copy's span one byte
// inwards and says false when nothing is left to search.
template <typename Search, typename Shrink>
auto retry_utf8_split(const SearchInput& input, MatchEnd first, std::size_t offset, Search&& search, Shrink shrink)
    -> std::invoke_result_t<Search&, const SearchInput&> {
  using R = std::invoke_result_t<Search&, const SearchInput&>;
  using Traits = RetryResult<R>;
  if (input.anchored().is_anchored()) {
    if (input.is_char_boundary(offset)) return R(std::optional<MatchEnd>(first));
    return R(std::optional<MatchEnd>());
  }
  SearchInput copy = input;
  std::optional<MatchEnd> current = first;
  while (!copy.is_char_boundary(offset)) {
    if (!shrink(copy)) return R(std::optional<MatchEnd>());
    R next = search(static_cast<const SearchInput&>(copy));
    if (Traits::failed(next)) return next;
    current = Traits::match(next);
    if (!current) return next;
    offset = current->offset;
  }
  return R(current);
}

}  // namespace detail

// The forward retry. `first` is the search's first match and `offset` its
// end; while the offset is not a boundary, the span start moves one byte on
// and the search runs again. Returns the last match, no match, or the
// error of an attempt.
template <typename Search>
auto retry_utf8_split_fwd(const SearchInput& input, MatchEnd first, std::size_t offset, Search&& search) {
  return detail::retry_utf8_split(input, first, offset, std::forward<Search>(search), [](SearchInput& copy) {
    // An attempt is made only while the start is at most the end.
    if (copy.start() >= copy.end()) return false;
    copy.set_start(copy.start() + 1);
    return true;
  });
}

// The reverse retry: as the forward one, but `offset` is the match start
// and each attempt moves the span end one byte back; an end already at 0
// ends the retry with no match.
template <typename Search>
auto retry_utf8_split_rev(const SearchInput& input, MatchEnd first, std::size_t offset, Search&& search) {
  return detail::retry_utf8_split(input, first, offset, std::forward<Search>(search), [](SearchInput& copy) {
    if (copy.end() == 0 || copy.start() >= copy.end()) return false;
    copy.set_end(copy.end() - 1);
    return true;
  });
}

// The retry of overlapping searches, which keep the latest match in a
// resumable state. `state.get_match()` gives that match (or none) and
// `state.set_match(std::nullopt)` removes it; `search(input, state)`
// continues the overlapping search from where it stopped and returns
// `platform::Result<void, MatchError>`. With no match in the state the
// retry does nothing; otherwise the search resumes until the state's match
// lies on a boundary, no match is left, or an attempt fails. Anchored inputs
// resume too: resuming keeps the anchored start, and a longer match of that
// start may still end on a boundary (dropping the split match would end the
// search and lose it, where the NFA engines pass over the split match).
template <typename State, typename Search>
platform::Result<void, MatchError> retry_utf8_split_overlapping(const SearchInput& input, State& state,
                                                                Search&& search) {
  std::optional<MatchEnd> current = state.get_match();
  if (!current) return {};
  while (!input.is_char_boundary(current->offset)) {
    platform::Result<void, MatchError> next = search(input, state);
    if (!next.ok()) return next;
    current = state.get_match();
    if (!current) return {};
  }
  return {};
}

}  // namespace zk::regex::util
