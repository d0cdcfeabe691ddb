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

#include <cstddef>
#include <cstdint>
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

  while (at < end) {
    if (!special.is_special_state(sid)) {
      // Four transitions at a time while ordinary states follow one another.
      while (at + 3 < end) {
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
