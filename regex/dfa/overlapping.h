// The resumable state of an overlapping DFA search, shared by the lazy and
// the dense DFA: each call reports one match end with one pattern, and the
// next call resumes where the last one stood, so successive calls report,
// position by position, every pattern of every match state.
//
// Made empty by the caller before the first call and passed back unchanged
// between calls; owned by one search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "regex/util/match.h"

namespace zk::regex::dfa {

struct OverlappingSearchState {
  // The match reported by the last call; none when the search is over.
  std::optional<util::MatchEnd> current_match;
  // The raw 32-bit ID of the state the search stands in (the engine's own
  // kind of state ID); none before the first call.
  std::optional<std::uint32_t> current_state;
  // The haystack position of the current state.
  std::size_t position = 0;
  // The index of the next pattern to report from the current match state.
  std::optional<std::size_t> next_match_index;

  // The empty state that starts a search.
  static OverlappingSearchState start() { return OverlappingSearchState(); }

  // The match of the last call, and its replacement (the UTF-8 split retry
  // drops a match inside a code point through these).
  std::optional<util::MatchEnd> get_match() const { return current_match; }
  void set_match(std::optional<util::MatchEnd> match) { current_match = match; }
};

}  // namespace zk::regex::dfa
