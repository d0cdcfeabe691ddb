// The search loops over fully built DFAs, written once over the automaton's
// operations so that every DFA representation gets the same loops.
//
// An automaton `A` supplies: `next_state(id, byte)`, `next_eoi_state(id)`,
// `special()` (the `Special` ID ranges), `match_pattern(id, index)`,
// `match_len(id)`, `accelerator(id)` (1-3 needle bytes), `pattern_len()`,
// `start_state_forward_at(input, at)`, `start_state_reverse(input)` and
// `universal_start_unanchored()`. The prefilter is passed separately, so a
// representation without one instantiates the loops with none.
//
// Matches are delayed by one byte: entering a match state after the byte
// at `at` means a match ended at `at`. The forward loop is instantiated per
// (prefilter, earliest) and the reverse loop per earliest, so those tests
// stay out of the per-byte path, where one comparison (`id <= max`) tells
// an ordinary state from one that needs attention. An accelerated state
// jumps to its next needle with the vectorised byte search, bounded by the
// span in both directions, then takes the transition on the needle itself.
// The loops allocate nothing and keep their state in locals or in the
// caller's `OverlappingSearchState`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/result.h"
#include "regex/dfa/accel.h"
#include "regex/dfa/overlapping.h"
#include "regex/dfa/special.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"

namespace zk::regex::dfa::search {

using FindResult = platform::Result<std::optional<util::MatchEnd>, util::MatchError>;

// The position of the next needle in [`at`, `end`), or `end` when none is
// there: the loop then stops at the span end, never reading beyond it.
inline std::size_t next_needle(std::span<const std::uint8_t> needles, const util::SearchInput& input,
                               std::size_t at, std::size_t end) {
  return find_needle_fwd(needles, input.haystack(), at, end).value_or(end);
}

// Lock-step lanes of the forward search. The walk through ordinary states
// waits on one table load per byte, each load needing the state the one
// before gave. Lanes cut a stretch of the span into `kLanes` blocks and walk
// them in one loop, each block from its own start state, so that the loads
// of the lanes overlap. The lanes are then joined in order: the walk of
// lane k, carried on into block k + 1, takes over lane k + 1's walk as soon
// as it reaches the same state at the same position as lane k + 1 did (one
// of the first `kLaneWindow` positions of the block, or its start), since
// from there both see the same bytes in the same state. A lane that does not
// join is walked again on its own. Every state between is ordinary, so the
// joined walk is the one-lane walk byte for byte: no match, skip or stop is
// passed over, and any state that needs attention is left for the one-lane
// loop to take again.
inline constexpr std::size_t kLanes = 4;
inline constexpr std::size_t kLaneWindow = 64;
// The largest block, and the smallest worth the set-up of the lanes.
inline constexpr std::size_t kLaneBlock = 4096;
inline constexpr std::size_t kLaneMinBlock = 256;
// How far one lane walks first: a search that meets its match or another
// special state soon, as most do where matches are dense, never pays for
// the set-up of the lanes.
inline constexpr std::size_t kLaneDelay = 1024;

// Steps every lane by one byte at a time from `taken` up to `limit` while
// all of them reach ordinary states (at most `max`), keeping each lane's
// states in `seen` when `kKeep`; the number of bytes each lane has taken.
template <bool kKeep, class A>
[[gnu::always_inline]] inline std::size_t lane_steps(const A& dfa, std::uint32_t max, util::StateID (&state)[kLanes],
                                                     const std::uint8_t* haystack, const std::size_t (&begin)[kLanes],
                                                     std::size_t taken, std::size_t limit,
                                                     std::uint32_t (&seen)[kLanes][kLaneWindow]) {
  static_assert(kLanes == 4);
  util::StateID s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
  const std::uint8_t* h0 = haystack + begin[0];
  const std::uint8_t* h1 = haystack + begin[1];
  const std::uint8_t* h2 = haystack + begin[2];
  const std::uint8_t* h3 = haystack + begin[3];
  for (; taken < limit; ++taken) {
    const util::StateID n0 = dfa.next_state(s0, h0[taken]);
    const util::StateID n1 = dfa.next_state(s1, h1[taken]);
    const util::StateID n2 = dfa.next_state(s2, h2[taken]);
    const util::StateID n3 = dfa.next_state(s3, h3[taken]);
    const std::uint32_t low01 = n0.as_u32() < n1.as_u32() ? n0.as_u32() : n1.as_u32();
    const std::uint32_t low23 = n2.as_u32() < n3.as_u32() ? n2.as_u32() : n3.as_u32();
    if ((low01 < low23 ? low01 : low23) <= max) break;
    s0 = n0;
    s1 = n1;
    s2 = n2;
    s3 = n3;
    if constexpr (kKeep) {
      seen[0][taken] = n0.as_u32();
      seen[1][taken] = n1.as_u32();
      seen[2][taken] = n2.as_u32();
      seen[3][taken] = n3.as_u32();
    }
  }
  state[0] = s0;
  state[1] = s1;
  state[2] = s2;
  state[3] = s3;
  return taken;
}

// Walks an unanchored search without a prefilter on from the ordinary state
// `sid` at `at` through ordinary states, in rounds of `kLanes` blocks, and
// leaves `sid` and `at` where the one-lane loop goes on: the byte at `at`
// taken from `sid` may lead to a special state. A round whose lanes met a
// special state early sets `lanes_from` to the round's end, so that spans
// where such states are frequent do not pay for lanes again before it.
template <class A>
void walk_in_lanes(const A& dfa, const util::SearchInput& input, util::StateID& sid, std::size_t& at,
                   std::size_t& lanes_from) {
  using util::StateID;
  const std::uint8_t* haystack = input.haystack().data();
  const std::size_t end = input.end();
  const Special& special = dfa.special();
  const std::uint32_t max = special.max.as_u32();
  // Steps `state` from `pos` to `to` on its own; false when a special state
  // is next, with `state` and `pos` left before it.
  const auto walk_alone = [&](StateID& state, std::size_t& pos, std::size_t to) {
    for (; pos < to; ++pos) {
      const StateID next = dfa.next_state(state, haystack[pos]);
      if (special.is_special_state(next)) return false;
      state = next;
    }
    return true;
  };

  while ((end - at) / kLanes >= kLaneMinBlock) {
    const std::size_t block = std::min(kLaneBlock, (end - at) / kLanes);
    const std::size_t window = std::min(kLaneWindow, block);
    StateID start[kLanes];
    StateID state[kLanes];
    std::size_t begin[kLanes];
    start[0] = sid;
    for (std::size_t k = 0; k < kLanes; ++k) {
      begin[k] = at + k * block;
      if (k > 0) {
        auto first = dfa.start_state_forward_at(input, begin[k]);
        if (!first.ok() || special.is_special_state(first.value())) {
          lanes_from = end;
          return;
        }
        start[k] = first.value();
      }
      state[k] = start[k];
    }
    std::uint32_t seen[kLanes][kLaneWindow];
    std::size_t taken = lane_steps<true>(dfa, max, state, haystack, begin, 0, window, seen);
    if (taken == window) taken = lane_steps<false>(dfa, max, state, haystack, begin, taken, block, seen);
    const bool met_special = taken < block;

    // Joins the lanes in order into one walk at `pos` in `current`.
    StateID current = state[0];
    std::size_t pos = begin[0] + taken;
    for (std::size_t k = 0;; ++k) {
      if (!walk_alone(current, pos, begin[k] + block)) {
        sid = current;
        at = pos;
        if (met_special) lanes_from = begin[0] + kLanes * block;
        return;
      }
      if (k + 1 == kLanes) break;
      const std::size_t next_lane = k + 1;
      bool joined = current == start[next_lane];
      const std::size_t kept = std::min(taken, window);
      for (std::size_t j = 0; !joined && j < kept; ++j) {
        const StateID next = dfa.next_state(current, haystack[pos]);
        if (special.is_special_state(next)) {
          sid = current;
          at = pos;
          if (met_special) lanes_from = begin[0] + kLanes * block;
          return;
        }
        current = next;
        pos += 1;
        joined = current.as_u32() == seen[next_lane][j];
      }
      if (joined) {
        current = state[next_lane];
        pos = begin[next_lane] + taken;
      }
    }
    sid = current;
    at = pos;
  }
}

// Leftmost forward search: the end of the match, or none.
template <bool kEarliest, class A>
FindResult find_fwd(const A& dfa, const util::SearchInput& input, const meta::prefilter::Prefilter* pre) {
  using util::MatchEnd;
  using util::MatchError;
  using util::StateID;
  if (input.is_exhausted()) return std::optional<MatchEnd>();
  const std::uint8_t* haystack = input.haystack().data();
  const std::size_t end = input.end();
  const Special& special = dfa.special();
  if (input.anchored().is_anchored()) pre = nullptr;
  const std::optional<StateID> universal = dfa.universal_start_unanchored();

  std::optional<MatchEnd> mat;
  auto start = dfa.start_state_forward_at(input, input.start());
  if (!start.ok()) return std::move(start).take_error();
  StateID sid = start.value();
  std::size_t at = input.start();
  if (pre != nullptr) {
    const std::optional<util::SearchSpan> candidate = pre->find(input.haystack(), util::SearchSpan{at, end});
    if (!candidate) return mat;
    at = candidate->start;
    if (!universal) {
      auto again = dfa.start_state_forward_at(input, at);
      if (!again.ok()) return std::move(again).take_error();
      sid = again.value();
    }
  }

  // Lanes pay where a long walk through ordinary states lies ahead: never
  // with a prefilter (its start states stop the walk) or anchored (the
  // lanes start matches inside the span).
  std::size_t lanes_from = end;
  if (pre == nullptr && !input.anchored().is_anchored() && end - at > kLaneDelay) lanes_from = at + kLaneDelay;
  while (at < end) {
    if (!special.is_special_state(sid)) {
      if (at >= lanes_from) walk_in_lanes(dfa, input, sid, at, lanes_from);
      // Four transitions at a time while ordinary states follow one another,
      // up to where the lanes take over.
      const std::size_t stop = at < lanes_from ? lanes_from : end;
      while (at + 3 < stop) {
        StateID next = dfa.next_state(sid, haystack[at]);
        if (special.is_special_state(next)) {
          sid = next;
          goto special_state;
        }
        sid = dfa.next_state(next, haystack[at + 1]);
        if (special.is_special_state(sid)) {
          at += 1;
          goto special_state;
        }
        next = dfa.next_state(sid, haystack[at + 2]);
        if (special.is_special_state(next)) {
          sid = next;
          at += 2;
          goto special_state;
        }
        sid = dfa.next_state(next, haystack[at + 3]);
        if (special.is_special_state(sid)) {
          at += 3;
          goto special_state;
        }
        at += 4;
      }
      if (at >= end) break;
    }
    sid = dfa.next_state(sid, haystack[at]);
    if (special.is_special_state(sid)) {
    special_state:
      if (special.is_start_state(sid)) {
        if (pre != nullptr) {
          if (!mat) {
            const std::optional<util::SearchSpan> candidate = pre->find(input.haystack(), util::SearchSpan{at, end});
            if (!candidate) return mat;
            if (candidate->start > at) {
              at = candidate->start;
              if (!universal) {
                auto again = dfa.start_state_forward_at(input, at);
                if (!again.ok()) return std::move(again).take_error();
                sid = again.value();
              }
              continue;
            }
          }
        } else if (special.is_accel_state(sid)) {
          at = next_needle(dfa.accelerator(sid), input, at + 1, end);
          continue;
        }
      } else if (special.is_match_state(sid)) {
        mat = MatchEnd{dfa.match_pattern(sid, 0), at};
        if constexpr (kEarliest) return mat;
        if (special.is_accel_state(sid)) {
          at = next_needle(dfa.accelerator(sid), input, at + 1, end);
          continue;
        }
      } else if (special.is_accel_state(sid)) {
        at = next_needle(dfa.accelerator(sid), input, at + 1, end);
        continue;
      } else if (special.is_dead_state(sid)) {
        return mat;
      } else {
        return platform::make_err(MatchError::quit(haystack[at], at));
      }
    }
    at += 1;
  }

  // The unit after the span confirms a match ending at its end.
  if (end < input.haystack().size()) {
    sid = dfa.next_state(sid, haystack[end]);
    if (special.is_match_state(sid)) {
      mat = MatchEnd{dfa.match_pattern(sid, 0), end};
    } else if (special.is_quit_state(sid)) {
      return platform::make_err(MatchError::quit(haystack[end], end));
    }
  } else {
    sid = dfa.next_eoi_state(sid);
    if (special.is_match_state(sid)) mat = MatchEnd{dfa.match_pattern(sid, 0), input.haystack().size()};
  }
  return mat;
}


// Reverse search from the span end: the start of the match, or none. The
// backward skip looks for needles only from the span start to `at`; none
// there means every byte down to the span start loops in the state.
template <bool kEarliest, class A>
FindResult find_rev(const A& dfa, const util::SearchInput& input) {
  using util::MatchEnd;
  using util::MatchError;
  using util::StateID;
  if (input.is_exhausted()) return std::optional<MatchEnd>();
  const std::uint8_t* haystack = input.haystack().data();
  const std::size_t start = input.start();
  const Special& special = dfa.special();

  std::optional<MatchEnd> mat;
  auto first = dfa.start_state_reverse(input);
  if (!first.ok()) return std::move(first).take_error();
  StateID sid = first.value();
  // Steps back to the needle before `at`; false when none is in the span.
  const auto skip_back = [&](std::size_t& at) {
    const std::optional<std::size_t> found = find_needle_rev(dfa.accelerator(sid), input.haystack(), start, at);
    if (!found) return false;
    at = *found + 1;
    return true;
  };

  if (start < input.end()) {
    std::size_t at = input.end() - 1;
    while (true) {
      if (!special.is_special_state(sid)) {
        while (at >= start + 4) {
          StateID next = dfa.next_state(sid, haystack[at]);
          if (special.is_special_state(next)) {
            sid = next;
            goto special_state;
          }
          sid = dfa.next_state(next, haystack[at - 1]);
          if (special.is_special_state(sid)) {
            at -= 1;
            goto special_state;
          }
          next = dfa.next_state(sid, haystack[at - 2]);
          if (special.is_special_state(next)) {
            sid = next;
            at -= 2;
            goto special_state;
          }
          sid = dfa.next_state(next, haystack[at - 3]);
          if (special.is_special_state(sid)) {
            at -= 3;
            goto special_state;
          }
          at -= 4;
        }
      }
      sid = dfa.next_state(sid, haystack[at]);
      if (special.is_special_state(sid)) {
      special_state:
        if (special.is_start_state(sid)) {
          if (special.is_accel_state(sid) && !skip_back(at)) break;
        } else if (special.is_match_state(sid)) {
          mat = MatchEnd{dfa.match_pattern(sid, 0), at + 1};
          if constexpr (kEarliest) return mat;
          if (special.is_accel_state(sid) && !skip_back(at)) break;
        } else if (special.is_accel_state(sid)) {
          if (!skip_back(at)) break;
        } else if (special.is_dead_state(sid)) {
          return mat;
        } else {
          return platform::make_err(MatchError::quit(haystack[at], at));
        }
      }
      if (at == start) break;
      at -= 1;
    }
  }

  // The unit before the span confirms a match starting at its start.
  if (start > 0) {
    sid = dfa.next_state(sid, haystack[start - 1]);
    if (special.is_match_state(sid)) {
      mat = MatchEnd{dfa.match_pattern(sid, 0), start};
    } else if (special.is_quit_state(sid)) {
      return platform::make_err(MatchError::quit(haystack[start - 1], start - 1));
    }
  } else {
    sid = dfa.next_eoi_state(sid);
    if (special.is_match_state(sid)) mat = MatchEnd{dfa.match_pattern(sid, 0), 0};
  }
  return mat;
}

// One step of a resumable overlapping forward search: the next match (every
// pattern of a match state in turn) is left in `state`, none when the search
// is over.
template <class A>
platform::Result<void, util::MatchError> find_overlapping_fwd(const A& dfa, const util::SearchInput& input,
                                                              const meta::prefilter::Prefilter* pre,
                                                              OverlappingSearchState& state) {
  using util::MatchEnd;
  using util::MatchError;
  using util::StateID;
  state.current_match = std::nullopt;
  if (input.is_exhausted()) return {};
  const std::uint8_t* haystack = input.haystack().data();
  const std::size_t end = input.end();
  const Special& special = dfa.special();
  if (input.anchored().is_anchored()) pre = nullptr;
  const std::optional<StateID> universal = dfa.universal_start_unanchored();

  StateID sid;
  std::size_t at;
  if (!state.current_state) {
    at = input.start();
    auto start = dfa.start_state_forward_at(input, at);
    if (!start.ok()) return std::move(start).take_error();
    sid = start.value();
    state.current_state = sid.as_u32();
  } else {
    sid = StateID::new_unchecked(*state.current_state);
    at = state.position;
    const std::optional<std::size_t> index = state.next_match_index;
    if (index && *index < dfa.match_len(sid)) {
      state.current_match = MatchEnd{dfa.match_pattern(sid, *index), at};
      state.next_match_index = *index + 1;
      return {};
    }
    at += 1;
    state.position = at;
    if (at > end) return {};
  }
  state.next_match_index = std::nullopt;

  while (at < end) {
    sid = dfa.next_state(sid, haystack[at]);
    if (special.is_special_state(sid)) {
      state.current_state = sid.as_u32();
      if (special.is_start_state(sid)) {
        if (pre != nullptr) {
          const std::optional<util::SearchSpan> candidate = pre->find(input.haystack(), util::SearchSpan{at, end});
          if (!candidate) {
            state.position = end;
            return {};
          }
          if (candidate->start > at) {
            at = candidate->start;
            if (!universal) {
              auto again = dfa.start_state_forward_at(input, at);
              if (!again.ok()) return std::move(again).take_error();
              sid = again.value();
              state.current_state = sid.as_u32();
            }
            continue;
          }
        } else if (special.is_accel_state(sid)) {
          at = next_needle(dfa.accelerator(sid), input, at + 1, end);
          continue;
        }
      } else if (special.is_match_state(sid)) {
        state.position = at;
        state.next_match_index = 1;
        state.current_match = MatchEnd{dfa.match_pattern(sid, 0), at};
        return {};
      } else if (special.is_accel_state(sid)) {
        at = next_needle(dfa.accelerator(sid), input, at + 1, end);
        continue;
      } else if (special.is_dead_state(sid)) {
        state.position = at;
        return {};
      } else {
        return platform::make_err(MatchError::quit(haystack[at], at));
      }
    }
    at += 1;
  }

  // The unit after the span; the search stands at the span end afterwards.
  std::size_t offset = input.haystack().size();
  if (end < input.haystack().size()) {
    sid = dfa.next_state(sid, haystack[end]);
    offset = end;
    if (special.is_quit_state(sid)) return platform::make_err(MatchError::quit(haystack[end], end));
  } else {
    sid = dfa.next_eoi_state(sid);
  }
  state.current_state = sid.as_u32();
  state.position = end;
  if (special.is_match_state(sid)) {
    state.next_match_index = 1;
    state.current_match = MatchEnd{dfa.match_pattern(sid, 0), offset};
  }
  return {};
}

}  // namespace zk::regex::dfa::search
