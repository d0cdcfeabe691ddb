// The two search loops every Aho-Corasick automaton runs: the leftmost
// forward search and the resumable overlapping step.
//
// Both are templates over the concrete automaton class, instantiated in the
// automaton's own source file for its `find` and `find_overlapping`, so the
// per-byte operations are inlined. The leftmost search is split into five
// loops (anchored; prefilter with and without earliest; no prefilter with and
// without earliest) so that the unanchored inner loops test no option. The
// prefilter is asked at the start of an unanchored search and again only when
// the walk is back in a start state, which is special only when a prefilter
// is attached. Searches keep their working values on the stack and allocate
// nothing.
//
// The automaton type `Aut` provides the `AcAutomaton` operations; its
// `prefilter()` returns a pointer to a type with
// `ScanCandidate find_in(std::string_view, std::uint64_t, std::uint64_t) const`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "literal/aho_corasick/automaton/automaton.h"

namespace zk::literal::aho_corasick {
namespace search_detail {

// The match of pattern `index` of match state `id`, ending at `end`.
template <class Aut>
inline Match match_at(const Aut& aut, StateID id, std::uint64_t index, std::uint64_t end) {
  const PatternID pattern = aut.match_pattern(id, index);
  const std::uint64_t len = aut.pattern_len(pattern);
  if (len > end) fatal_internal_error("match length exceeds its end offset");
  return Match{pattern, end - len, end};
}

// Sets `st.found` to the match of pattern `index`, or of the first later one
// in the list of match state `id`, ending at `end`; whether one was found.
// An anchored search skips the matches that start after the span start: the
// states it walks are the trie's own, and their lists also hold the patterns
// copied from their failure targets (with 'b' and 'abc', the state after
// 'ab' lists 'b'), which end here but start later.
template <class Aut>
inline bool report_overlapping(const Aut& aut, const Input& input, StateID id,
                               std::uint64_t index, std::uint64_t end, AcOverlapState& st) {
  const std::uint64_t len = aut.match_len(id);
  for (; index < len; ++index) {
    const Match m = match_at(aut, id, index, end);
    if (input.get_anchored() == Anchored::No || m.start == input.start()) {
      st.pending = index + 1;
      st.found = m;
      return true;
    }
  }
  return false;
}

enum class Walk { Anchored, Prefilter, Plain };

// The leftmost search from its start state, for one walk; `earliest` is a
// constant in the unanchored walks and read at each match in the anchored one.
template <Walk kWalk, bool kEarliest, class Aut, class Pre>
FindResult find_fwd_walk(const Aut& aut, const Input& input, const Pre* pre, bool earliest,
                         StateID id) {
  constexpr Anchored kMode = kWalk == Walk::Anchored ? Anchored::Yes : Anchored::No;
  const bool stop_early = kWalk == Walk::Anchored ? earliest : kEarliest;
  const std::string_view haystack = input.haystack();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(haystack.data());
  const std::uint64_t span_start = input.start();
  const std::uint64_t end = input.end();
  std::uint64_t at = span_start;
  std::optional<Match> mat;

  if (aut.is_match(id)) {
    mat = match_at(aut, id, 0, at);
    if (stop_early) return FindResult(mat);
  }
  if constexpr (kWalk == Walk::Prefilter) {
    const ScanCandidate candidate = pre->find_in(haystack, at, end);
    if (candidate.kind == ScanCandidate::Kind::None) return FindResult(mat);
    if (candidate.kind == ScanCandidate::Kind::Match) return FindResult(candidate.match);
    at = candidate.start;
  }
  while (at < end) {
    id = aut.next_state(kMode, id, bytes[at]);
    if (aut.is_special(id)) [[unlikely]] {
      if (aut.is_dead(id)) return FindResult(mat);
      if (aut.is_match(id)) {
        const Match m = match_at(aut, id, 0, at + 1);
        // An anchored walk takes only matches at the span start (see
        // report_overlapping). An unanchored one never trades its match for
        // one starting later, which leftmost semantics never prefer. Without
        // an empty pattern a leftmost automaton cannot reach such a match
        // once it holds one: from every state at or below a match state the
        // failure path ends in the dead state. With an empty pattern the
        // start state itself matches, but the failure links are made while
        // it still loops to itself: the states one byte deep keep it as
        // their failure target, deeper ones reach it through those loops and
        // copy its empty match. The walk thus restarts behind the empty
        // match at the span start and can meet later matches, the empty one
        // included.
        const bool take = kWalk == Walk::Anchored ? m.start == span_start
                                                  : !mat.has_value() || m.start <= mat->start;
        if (take) {
          mat = m;
          if (stop_early) return FindResult(mat);
        }
      } else if constexpr (kWalk == Walk::Prefilter) {
        // Back in a start state: let the prefilter skip ahead.
        const ScanCandidate candidate = pre->find_in(haystack, at, end);
        if (candidate.kind == ScanCandidate::Kind::None) return FindResult(mat);
        const std::uint64_t next = candidate.position();
        if (next > at) {
          at = next;
          continue;
        }
      }
    }
    ++at;
  }
  return FindResult(mat);
}

}  // namespace search_detail

// The leftmost forward search. Under Standard semantics, or with the input's
// `earliest` flag, it returns the match of the first match state reached.
template <class Aut>
FindResult find_fwd(const Aut& aut, const Input& input) {
  using search_detail::Walk;
  using search_detail::find_fwd_walk;
  if (input.is_done()) return FindResult(std::nullopt);
  const bool earliest = aut.match_kind() == MatchKind::Standard || input.get_earliest();
  const Anchored mode = input.get_anchored();
  Result<StateID> start = aut.start_state(mode);
  if (!start.ok()) return std::move(start).take_error();
  const StateID id = start.value();
  const auto* pre = aut.prefilter();
  if (mode == Anchored::Yes) {
    return find_fwd_walk<Walk::Anchored, false>(aut, input, pre, earliest, id);
  }
  if (pre != nullptr) {
    return earliest ? find_fwd_walk<Walk::Prefilter, true>(aut, input, pre, true, id)
                    : find_fwd_walk<Walk::Prefilter, false>(aut, input, pre, false, id);
  }
  return earliest ? find_fwd_walk<Walk::Plain, true>(aut, input, pre, true, id)
                  : find_fwd_walk<Walk::Plain, false>(aut, input, pre, false, id);
}

// One overlapping step: reports the next match in `st.found`, ordered by end
// offset and, for one end, by the match state's list; clears it when the
// search is over. Requires Standard semantics (the caller checks).
template <class Aut>
std::optional<MatchError> find_overlapping_fwd(const Aut& aut, const Input& input,
                                               AcOverlapState& st) {
  using search_detail::report_overlapping;
  st.found.reset();
  if (input.is_done()) return std::nullopt;
  const Anchored mode = input.get_anchored();
  const auto* pre = mode == Anchored::No ? aut.prefilter() : nullptr;
  const std::string_view haystack = input.haystack();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(haystack.data());
  const std::uint64_t end = input.end();

  StateID id;
  if (!st.state.has_value()) {
    Result<StateID> start = aut.start_state(mode);
    if (!start.ok()) return start.error();
    id = start.value();
    // The empty pattern(s) of the start state, one per step; `state` stays
    // absent until all are reported.
    if (aut.is_match(id) &&
        report_overlapping(aut, input, id, st.pending.value_or(0), input.start(), st)) {
      return std::nullopt;
    }
    st.pos = input.start();
    st.state = id;
    st.pending.reset();
  } else {
    id = *st.state;
    if (st.pending.has_value()) {
      if (report_overlapping(aut, input, id, *st.pending, st.pos + 1, st)) return std::nullopt;
      st.pos += 1;
      st.pending.reset();
    }
  }
  // The walk keeps its position in a register: stores through `st` could
  // alias the haystack bytes and would be reloaded on every byte.
  std::uint64_t pos = st.pos;
  while (pos < end) {
    id = aut.next_state(mode, id, bytes[pos]);
    if (aut.is_special(id)) [[unlikely]] {
      st.state = id;
      st.pos = pos;
      if (aut.is_dead(id)) return std::nullopt;
      if (aut.is_match(id)) {
        if (report_overlapping(aut, input, id, 0, pos + 1, st)) return std::nullopt;
      } else if (pre != nullptr) {
        const ScanCandidate candidate = pre->find_in(haystack, pos, end);
        if (candidate.kind == ScanCandidate::Kind::None) return std::nullopt;
        const std::uint64_t next = candidate.position();
        if (next > pos) {
          pos = next;
          continue;
        }
      }
    }
    pos += 1;
  }
  st.pos = pos;
  st.state = id;
  return std::nullopt;
}

}  // namespace zk::literal::aho_corasick
