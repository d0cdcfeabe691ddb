// What the line searcher and the printers know of a pattern engine.
//
// `PatternMatcher` is a concept: searcher and printers are templates over the
// matcher type, so every call is bound when they are compiled (no virtual
// calls). A matcher names its error type (`Error`; `NoError` when it cannot
// fail) and its capture record (`Captures`). Every operation takes the
// matcher read-only. Haystacks are byte strings; offsets are haystack
// offsets. `iterate_matches` and `iterate_captures` give every matcher the
// one iteration rule for `find_iter_at` and `captures_iter_at`: an empty
// match right where the previous match ended is skipped, and the search goes
// on one byte after each empty match; a matcher in Unicode mode also skips
// an empty match that would split a UTF-8 encoded character.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "matcher/byte_set.h"
#include "matcher/captures.h"
#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "platform/result.h"

namespace zk::matcher {

// The answer of the candidate-line search.
struct LineCandidate {
  enum class Kind : std::uint8_t {
    // A match of the pattern ends at `offset`.
    Confirmed,
    // The line holding `offset` may hold a match; the caller confirms it.
    Candidate,
  };
  Kind kind;
  std::uint64_t offset;

  static constexpr LineCandidate confirmed(std::uint64_t offset) { return {Kind::Confirmed, offset}; }
  static constexpr LineCandidate candidate(std::uint64_t offset) { return {Kind::Candidate, offset}; }
  friend constexpr bool operator==(const LineCandidate&, const LineCandidate&) = default;
};

namespace detail {
// Archetypes of the callbacks, for stating the concept: a callback answers
// true to go on and false to stop.
inline bool match_callback_archetype(MatchRange) { return true; }
template <typename Captures>
bool captures_callback_archetype(const Captures&) {
  return true;
}
}  // namespace detail

template <typename M>
concept PatternMatcher = requires(const M& matcher, std::string_view haystack, std::size_t at,
                                  typename M::Captures& captures, std::string_view name) {
  typename M::Error;
  requires MatchCaptures<typename M::Captures>;
  // When present, no match ever contains this terminator.
  { matcher.line_terminator() } -> std::same_as<std::optional<LineTerminator>>;
  // Bytes that occur in no match.
  { matcher.never_matching_bytes() } -> std::same_as<std::optional<ByteSet>>;
  // The leftmost match starting at or after `at` (at <= haystack length);
  // the bytes before `at` stay visible to look-around.
  { matcher.find_at(haystack, at) } -> std::same_as<platform::Result<std::optional<MatchRange>, typename M::Error>>;
  // Calls back for successive matches from `at` (iterate_matches).
  {
    matcher.find_iter_at(haystack, at, &detail::match_callback_archetype)
  } -> std::same_as<platform::Result<void, typename M::Error>>;
  // The end of the leftmost match anywhere in the haystack.
  { matcher.find_match_end(haystack) } -> std::same_as<platform::Result<std::optional<std::uint64_t>, typename M::Error>>;
  // None: no line matches; otherwise no line before the reported one matches.
  {
    matcher.find_candidate_line(haystack)
  } -> std::same_as<platform::Result<std::optional<LineCandidate>, typename M::Error>>;
  // An empty capture record with room for every group.
  { matcher.new_captures() } -> std::same_as<platform::Result<typename M::Captures, typename M::Error>>;
  // As find_at, filling every group of the match; true when one was found.
  { matcher.captures_at(haystack, at, captures) } -> std::same_as<platform::Result<bool, typename M::Error>>;
  // Calls back with the filled captures of successive matches (iterate_captures).
  {
    matcher.captures_iter_at(haystack, at, captures, &detail::captures_callback_archetype<typename M::Captures>)
  } -> std::same_as<platform::Result<void, typename M::Error>>;
  // The index of the group with that name.
  { matcher.capture_index(name) } -> std::same_as<std::optional<std::size_t>>;
};

// True when `matcher` can never match `terminator`: its own terminator equals
// it, or its never-matching bytes hold `terminator.as_byte()` (under CRLF
// only LF is looked up).
template <PatternMatcher M>
bool excludes_line_terminator(const M& matcher, LineTerminator terminator) {
  if (const std::optional<LineTerminator> own = matcher.line_terminator(); own && *own == terminator) {
    return true;
  }
  const std::optional<ByteSet> never = matcher.never_matching_bytes();
  return never && never->contains(terminator.as_byte());
}

// True when `matcher` declares that every line matches: the leftmost match
// of any haystack is the empty match at its start, and no search fails. A
// matcher states it with the optional `matches_every_line()`; one without it
// never declares so. The line searcher then hands lines over without asking
// for their matches.
template <PatternMatcher M>
bool matches_every_line(const M& matcher) {
  if constexpr (requires {
                  { matcher.matches_every_line() } -> std::same_as<bool>;
                }) {
    return matcher.matches_every_line();
  } else {
    return false;
  }
}

// Where an iteration reports empty matches: at any offset, or only where
// they split no UTF-8 encoded character (a pattern in Unicode mode, whose
// matches then never cut a character apart).
enum class EmptyMatches : std::uint8_t { AnyOffset, CharBoundary };

// Whether `offset` lies inside the valid UTF-8 encoding of one character of
// `haystack`, after its first byte. Offsets next to invalid bytes split
// nothing.
inline bool splits_utf8_character(std::string_view haystack, std::size_t offset) {
  if (offset == 0 || offset >= haystack.size()) return false;
  if ((static_cast<std::uint8_t>(haystack[offset]) & 0xC0) != 0x80) return false;
  // Back over at most three continuation bytes to the leading byte.
  std::size_t lead = offset - 1;
  while ((static_cast<std::uint8_t>(haystack[lead]) & 0xC0) == 0x80) {
    if (lead == 0 || offset - lead == 3) return false;
    --lead;
  }
  const auto first = static_cast<std::uint8_t>(haystack[lead]);
  const std::size_t length = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (first >= 0xF5 || length <= offset - lead || lead + length > haystack.size()) return false;
  // The second byte's range excludes overlong forms, surrogates and values
  // past U+10FFFF; the others are any continuation byte.
  const auto second = static_cast<std::uint8_t>(haystack[lead + 1]);
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (first == 0xE0) low = 0xA0;
  if (first == 0xED) high = 0x9F;
  if (first == 0xF0) low = 0x90;
  if (first == 0xF4) high = 0x8F;
  if (second < low || second > high) return false;
  for (std::size_t i = lead + 2; i < lead + length; ++i) {
    if ((static_cast<std::uint8_t>(haystack[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

namespace detail {
// The iteration rule over any one-step search. `search(last_end)` answers
// Result<std::optional<MatchRange>, E>; `report(match)` answers true to go on.
template <typename E, typename Search, typename Report>
platform::Result<void, E> iterate(std::string_view haystack, std::size_t at, EmptyMatches empty, Search&& search,
                                  Report&& report) {
  std::uint64_t last_end = at;
  std::optional<std::uint64_t> last_match_end;
  while (last_end <= haystack.size()) {
    platform::Result<std::optional<MatchRange>, E> found = search(static_cast<std::size_t>(last_end));
    if (!found.ok()) return std::move(found).take_error();
    if (!found.value()) break;
    const MatchRange match = *found.value();
    if (match.is_empty()) {
      last_end = match.end() + 1;
      if (last_match_end == match.end()) continue;
      if (empty == EmptyMatches::CharBoundary &&
          splits_utf8_character(haystack, static_cast<std::size_t>(match.start()))) {
        continue;
      }
    } else {
      last_end = match.end();
    }
    last_match_end = match.end();
    if (!report(match)) break;
  }
  return {};
}
}  // namespace detail

// Successive matches of `matcher` from `at`, each handed to `callback`
// (answering true to go on); empty matches where `empty` allows them. For
// implementations of `find_iter_at`.
template <typename M, typename Callback>
platform::Result<void, typename M::Error> iterate_matches(const M& matcher, std::string_view haystack, std::size_t at,
                                                          Callback&& callback,
                                                          EmptyMatches empty = EmptyMatches::AnyOffset) {
  return detail::iterate<typename M::Error>(
      haystack, at, empty, [&](std::size_t from) { return matcher.find_at(haystack, from); },
      [&](MatchRange match) { return static_cast<bool>(callback(match)); });
}

// Successive matches of `matcher` from `at`, each filled into `captures` and
// handed to `callback`; empty matches where `empty` allows them. For
// implementations of `captures_iter_at`.
template <typename M, typename Callback>
platform::Result<void, typename M::Error> iterate_captures(const M& matcher, std::string_view haystack,
                                                           std::size_t at, typename M::Captures& captures,
                                                           Callback&& callback,
                                                           EmptyMatches empty = EmptyMatches::AnyOffset) {
  using Found = platform::Result<std::optional<MatchRange>, typename M::Error>;
  return detail::iterate<typename M::Error>(
      haystack, at, empty,
      [&](std::size_t from) -> Found {
        platform::Result<bool, typename M::Error> matched = matcher.captures_at(haystack, from, captures);
        if (!matched.ok()) return std::move(matched).take_error();
        if (!matched.value()) return std::optional<MatchRange>{};
        return captures.get(0);
      },
      [&](MatchRange) { return static_cast<bool>(callback(static_cast<const typename M::Captures&>(captures))); });
}

}  // namespace zk::matcher
