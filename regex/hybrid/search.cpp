// The search loops of the lazy DFA. Each loop is a template instantiated for
// its few variants (prefilter or not, earliest or not), so those tests stay
// out of the loop; everything rare (determinisation, start states, errors)
// is a call out of it.
#include "regex/hybrid/search.h"

#include "platform/fatal.h"
#include "regex/util/utf8_retry.h"

namespace zk::regex::hybrid {

using util::MatchEnd;
using util::MatchError;
using util::SearchInput;
using util::SearchSpan;

namespace {

// The start state of `mode` and `kind`, its failures as match errors: a
// give-up at `offset`, a quit byte at `quit_offset`.
StartResult start_state(const DFA& dfa, Cache& cache, util::AnchoredMode mode, StartKind kind, std::size_t offset,
                        std::size_t quit_offset) {
  // The caller passes two offsets because the two failures belong to different bytes. A forward
  // search from 5 gives up at 5, but a quit byte met through look-behind is byte 4. The switch
  // returns for both of those kinds, and the unsupported mode falls out of it to the last return.
  platform::Result<LazyStateID, StartStateError> id = dfa.start_state(cache, mode, kind);
  if (id.ok()) return id.value();
  const StartStateError& error = id.error();
  switch (error.kind) {
    case StartStateError::Kind::Cache:
      return platform::make_err(MatchError::gave_up(offset));
    case StartStateError::Kind::Quit:
      return platform::make_err(MatchError::quit(error.byte, quit_offset));
    case StartStateError::Kind::UnsupportedAnchored:
      break;
  }
  return platform::make_err(MatchError::unsupported_anchored(error.mode));
}

}  // namespace

StartResult start_state_fwd(const DFA& dfa, Cache& cache, const SearchInput& input, std::size_t at) {
  const auto haystack = input.haystack();
  StartKind kind = StartKind::Text;
  // Position 0 has no byte before it and keeps the Text kind. The second test keeps the read
  // inside the haystack when `at` lies more than one past its end.
  if (at > 0 && at - 1 < haystack.size()) {
    const std::uint8_t byte = haystack[at - 1];
    // The scan loop starts at `at` and would not see this byte, so a quit byte used as look-behind
    // must be caught here, before it can choose a start state.
    if (!dfa.quitset().is_empty() && dfa.quitset().contains(byte)) {
      return platform::make_err(MatchError::quit(byte, at - 1));
    }
    kind = dfa.start_map().get(byte);
  }
  return start_state(dfa, cache, input.anchored(), kind, at, at - 1);
}

StartResult start_state_rev(const DFA& dfa, Cache& cache, const SearchInput& input, std::size_t end) {
  const auto haystack = input.haystack();
  StartKind kind = StartKind::Text;
  // The mirror of the forward case: a reverse search reads downwards from `end` - 1, so its
  // look-behind is the byte at `end`. An `end` at the haystack's length has none and keeps Text.
  if (end < haystack.size()) {
    const std::uint8_t byte = haystack[end];
    if (!dfa.quitset().is_empty() && dfa.quitset().contains(byte)) {
      return platform::make_err(MatchError::quit(byte, end));
    }
    kind = dfa.start_map().get(byte);
  }
  return start_state(dfa, cache, input.anchored(), kind, end, end);
}

namespace {

// The prefilter of an unanchored search, or null.
const meta::prefilter::Prefilter* prefilter_of(const DFA& dfa, const SearchInput& input) {
  // An anchored match must begin at the span start, so moving on to a later candidate would report
  // matches the caller did not ask for.
  if (input.anchored().is_anchored()) return nullptr;
  const std::optional<meta::prefilter::Prefilter>& pre = dfa.config().get_prefilter();
  return pre ? &*pre : nullptr;
}

[[noreturn]] void fatal_unknown() { platform::fatal_internal_error("lazy DFA transition is still unknown"); }

// Sets `sid` to the transition from `from` on the byte at `at`, computed now
// (it is unknown, or `from` is tagged); false when the cache gives up.
// Inlined, so that `sid` stays in a register in the search loops.
[[gnu::always_inline]] inline bool compute_next(const DFA& dfa, Cache& cache, LazyStateID from, const std::uint8_t* bytes, std::size_t at,
                  LazyStateID& sid) {
  // The position is reported before the call that can give up, so the cache's record of the search
  // is current at that moment. On failure `sid` keeps its old value and the caller turns false
  // into GaveUp at `at`.
  cache.search_update(at);
  const platform::Result<LazyStateID, CacheError> step = dfa.next_state(cache, from, bytes[at]);
  if (!step.ok()) return false;
  sid = step.value();
  return true;
}

// Moves an unanchored search at `at` on to the prefilter's next candidate:
// none when no candidate is left, else the candidate's start. When the
// search moves, `sid` becomes the start state there, unless one start state
// serves every position. Inlined, as `compute_next` is.
[[gnu::always_inline]] inline platform::Result<std::optional<std::size_t>, MatchError> skip_to_candidate(
    const DFA& dfa, Cache& cache, const SearchInput& input, const meta::prefilter::Prefilter& pre, std::size_t at,
    LazyStateID& sid) {
  // The prefilter sees no byte beyond the span end, so a literal that crosses it is no candidate.
  // A candidate is only a place to start: the DFA still has to confirm a match there.
  const std::optional<SearchSpan> candidate = pre.find(input.haystack(), SearchSpan{at, input.end()});
  if (!candidate) return std::optional<std::size_t>();
  // Moving changes the look-behind byte. Going from 2 to 9 makes byte 8 the one that chooses the
  // start state, so `sid` is looked up again. A candidate at `at` itself leaves `sid` as it was.
  if (candidate->start > at && !dfa.is_universal_start()) {
    const StartResult start = start_state_fwd(dfa, cache, input, candidate->start);
    if (!start.ok()) return platform::make_err(start.error());
    sid = start.value();
  }
  return std::optional<std::size_t>(candidate->start);
}

// Ends a search that stands at `at` in a dead or quit state: true for a
// quit state. Any other state there is a broken invariant.
bool finish_dead_or_quit(Cache& cache, LazyStateID sid, std::size_t at) {
  cache.search_finish(at);
  if (sid.is_dead()) return false;
  // Callers have already handled start and match states and computed unknown ones, so dead and
  // quit are the tags that can remain.
  if (!sid.is_quit()) fatal_unknown();
  return true;
}

// The last transition of a search, out of its span: on the byte at `index`
// just outside it, or the end-of-input transition where `index` lies past
// the haystack. A cache that gives up is a give-up at `give_up_at`; a quit
// byte is a quit at `index`.
platform::Result<LazyStateID, MatchError> step_past_span(const DFA& dfa, Cache& cache, LazyStateID sid,
                                                         std::span<const std::uint8_t> haystack, std::size_t index,
                                                         std::size_t give_up_at) {
  // The haystack's length decides here, not the span's. For `a$` on "ab" with span 0 to 1, index 1
  // still holds 'b', so that byte is fed and `$` does not hold. On "ba" with span 0 to 2, index 2
  // is past the data and the end-of-input transition lets it match.
  if (index >= haystack.size()) {
    const platform::Result<LazyStateID, CacheError> step = dfa.next_eoi_state(cache, sid);
    if (!step.ok()) return platform::make_err(MatchError::gave_up(give_up_at));
    return step.value();
  }
  const platform::Result<LazyStateID, CacheError> step = dfa.next_state(cache, sid, haystack[index]);
  if (!step.ok()) return platform::make_err(MatchError::gave_up(give_up_at));
  // Quit is the one tag turned into an error here. Callers test the returned state for a match and
  // treat a dead or ordinary state as no match at this edge.
  if (step.value().is_quit()) return platform::make_err(MatchError::quit(haystack[index], index));
  return step.value();
}

// `sid` is the state reached so far and `at` the next byte to read, until a transition is taken;
// then `at` is the byte just read until the end of the round. Without `kEarliest` a later match
// state overwrites `found`: `a+` on "xaay" records 2 on byte 2, then 3 on byte 3, and returns 3.
template <bool kPrefilter, bool kEarliest>
SearchResult find_fwd_imp(const DFA& dfa, Cache& cache, const SearchInput& input,
                          const meta::prefilter::Prefilter* pre) {
  // An exhausted span, such as 2 to 1, has no position to match at. An empty span, 1 to 1, is not
  // exhausted: it skips the loop and is decided by the transition past the span.
  if (input.is_exhausted()) return std::optional<MatchEnd>();
  const auto haystack = input.haystack();
  const std::uint8_t* bytes = haystack.data();
  const util::ByteClasses& classes = dfa.byte_classes();
  std::size_t at = input.start();
  const std::size_t end = input.end();

  // This comes before the prefilter, so a quit byte before the span fails the search even where no
  // candidate exists. The state is also the one used if the first candidate lies at the span
  // start.
  const StartResult start = start_state_fwd(dfa, cache, input, at);
  if (!start.ok()) return platform::make_err(start.error());
  LazyStateID sid = start.value();
  std::optional<MatchEnd> found;
  if constexpr (kPrefilter) {
    const auto skip = skip_to_candidate(dfa, cache, input, *pre, at, sid);
    if (!skip.ok()) return platform::make_err(skip.error());
    if (!skip.value()) return std::optional<MatchEnd>();
    at = *skip.value();
  }
  // Called after the first skip, so the bytes passed over are not reported as searched. The
  // returns above it need no `search_finish`.
  cache.search_start(at);
  // An untagged id is the offset of its state's row in the transition table, and the byte's class
  // is the column, so one addition finds the entry. The result may be the unknown state.
  auto next = [&](LazyStateID from, std::size_t i) {
    return cache.transition(from.as_usize_untagged() + classes.get(bytes[i]));
  };
  while (at < end) {
    // A tagged state carried over from the last round, a match or start state, takes its step
    // through the DFA and not through the fast lookup, whose rounds begin from an untagged state.
    if (sid.is_tagged()) {
      if (!compute_next(dfa, cache, sid, bytes, at, sid)) return platform::make_err(MatchError::gave_up(at));
    } else {
      // Four transitions per round while four bytes are left, then one.
      LazyStateID prev = sid;
      // A round needs four unread bytes: with `end` 4 it runs from `at` 0 but not from 1, where 1
      // + 3 reaches `end`. On each exit by a tagged state, `at` is still the byte just read and
      // `prev` the state it was read from, which is why `at` moves only after the test.
      for (;;) {
        if (at + 3 >= end) {
          prev = sid;
          sid = next(prev, at);
          break;
        }
        prev = sid;
        sid = next(prev, at);
        if (sid.is_tagged()) break;
        ++at;
        prev = sid;
        sid = next(prev, at);
        if (sid.is_tagged()) break;
        ++at;
        prev = sid;
        sid = next(prev, at);
        if (sid.is_tagged()) break;
        ++at;
        prev = sid;
        sid = next(prev, at);
        if (sid.is_tagged()) break;
        ++at;
        // The round may have used up the span: the state stands at `end`.
        if (at == end) break;
      }
      // A full round can end exactly at the span end, as with span 1 to 5, whose four bytes take
      // `at` from 1 to 5. Without the test at the round's end, byte 5 would be fed here and then
      // again by the step past the span, so an 'a' there could give `a+` a match ending at 5.
      if (at == end) continue;
      // The unknown state has no transitions of its own, so the step is repeated from `prev` on
      // the same byte. The computed state may be untagged, and then the tests below pass it by.
      if (sid.is_unknown()) {
        if (!compute_next(dfa, cache, prev, bytes, at, sid)) return platform::make_err(MatchError::gave_up(at));
      }
    }
    if (sid.is_tagged()) {
      if (sid.is_start()) {
        if constexpr (kPrefilter) {
          // Once a match is recorded the search only settles where it ends, so it must not jump to
          // a later candidate.
          if (!found) {
            const auto skip = skip_to_candidate(dfa, cache, input, *pre, at, sid);
            if (!skip.ok()) return platform::make_err(skip.error());
            if (!skip.value()) {
              cache.search_finish(end);
              return found;
            }
            // The state at the candidate has not read the byte there, so `continue` avoids the
            // increment. A candidate at `at` brings no move: that byte has been read already, and
            // the normal increment keeps it from being fed twice.
            if (*skip.value() > at) {
              at = *skip.value();
              continue;
            }
          }
        }
      } else if (sid.is_match()) {
        found = MatchEnd{cache.match_pattern(dfa, sid, 0), at};
        if constexpr (kEarliest) {
          cache.search_finish(at);
          return found;
        }
      } else {
        if (finish_dead_or_quit(cache, sid, at)) return platform::make_err(MatchError::quit(bytes[at], at));
        // A dead state can lead to no further match, so what was recorded before it is the answer,
        // possibly none.
        return found;
      }
    }
    ++at;
  }

  // One transition past the span: the next byte, or the end of input.
  const auto last = step_past_span(dfa, cache, sid, haystack, end, end);
  // A failure on this last step replaces a match already in `found`, because the byte could still
  // have moved the match end to `end`.
  if (!last.ok()) return platform::make_err(last.error());
  if (last.value().is_match()) found = MatchEnd{cache.match_pattern(dfa, last.value(), 0), end};
  cache.search_finish(end);
  return found;
}

// The same scheme run downwards, with no prefilter. Of the match states met, the last one recorded
// has the lowest start, since `at` only falls.
template <bool kEarliest>
SearchResult find_rev_imp(const DFA& dfa, Cache& cache, const SearchInput& input) {
  if (input.is_exhausted()) return std::optional<MatchEnd>();
  const auto haystack = input.haystack();
  const std::uint8_t* bytes = haystack.data();
  const util::ByteClasses& classes = dfa.byte_classes();
  const std::size_t start = input.start();
  const std::size_t end = input.end();

  StartResult first = start_state_rev(dfa, cache, input, end);
  if (!first.ok()) return platform::make_err(first.error());
  LazyStateID sid = first.value();
  std::optional<MatchEnd> found;
  auto next = [&](LazyStateID from, std::size_t i) {
    return cache.transition(from.as_usize_untagged() + classes.get(bytes[i]));
  };
  // The guard keeps `end` - 1 from wrapping when `end` is 0. An empty span goes straight to the
  // step past the span.
  if (start < end) {
    std::size_t at = end - 1;
    cache.search_start(at);
    for (;;) {
      if (sid.is_tagged()) {
        if (!compute_next(dfa, cache, sid, bytes, at, sid)) return platform::make_err(MatchError::gave_up(at));
      } else {
        LazyStateID prev = sid;
        for (;;) {
          // A round of four needs `at` to be at least `start` + 4. From exactly there it stops
          // with `at` on `start` and that byte unread, so `at` cannot pass below `start`, and no
          // test like the forward loop's is needed after a round.
          if (at <= start + 3) {
            prev = sid;
            sid = next(prev, at);
            break;
          }
          prev = sid;
          sid = next(prev, at);
          if (sid.is_tagged()) break;
          --at;
          prev = sid;
          sid = next(prev, at);
          if (sid.is_tagged()) break;
          --at;
          prev = sid;
          sid = next(prev, at);
          if (sid.is_tagged()) break;
          --at;
          prev = sid;
          sid = next(prev, at);
          if (sid.is_tagged()) break;
          --at;
        }
        if (sid.is_unknown()) {
          if (!compute_next(dfa, cache, prev, bytes, at, sid)) return platform::make_err(MatchError::gave_up(at));
        }
      }
      if (sid.is_tagged()) {
        if (sid.is_start()) {
          // A start state is an ordinary state here.
        } else if (sid.is_match()) {
          // The state was entered on the byte at `at` but tells of the bytes above it, hence `at`
          // + 1. For `a+` on "xaay" with span 0 to 3, byte 1 records start 2 and byte 0 records
          // start 1.
          found = MatchEnd{cache.match_pattern(dfa, sid, 0), at + 1};
          if constexpr (kEarliest) {
            cache.search_finish(at);
            return found;
          }
        } else {
          if (finish_dead_or_quit(cache, sid, at)) return platform::make_err(MatchError::quit(bytes[at], at));
          return found;
        }
      }
      // Tested before the decrement, since `at` is unsigned and would wrap below a `start` of 0.
      if (at == start) break;
      --at;
    }
    cache.search_finish(start);
  }

  // One transition past the span: the byte before it, or the end of input.
  const auto last = step_past_span(dfa, cache, sid, haystack, start > 0 ? start - 1 : haystack.size(), start);
  if (!last.ok()) return platform::make_err(last.error());
  // This step is what finds a match beginning exactly at the span start, since the loop's lowest
  // report is `start` + 1.
  if (last.value().is_match()) found = MatchEnd{cache.match_pattern(dfa, last.value(), 0), start};
  return found;
}

template <bool kPrefilter>
OverlappingResult find_overlapping_fwd_imp(const DFA& dfa, Cache& cache, const SearchInput& input,
                                           OverlappingSearchState& state, const meta::prefilter::Prefilter* pre) {
  // Cleared first, so that a return that sets no match, an error included, reads as none.
  state.current_match.reset();
  if (input.is_exhausted()) return {};
  const auto haystack = input.haystack();
  const std::uint8_t* bytes = haystack.data();
  const std::size_t end = input.end();

  LazyStateID sid;
  // The first call picks the start state and saves its raw id. The id is meaningful only to the
  // cache that issued it, so later calls must pass the same DFA and cache.
  if (!state.current_state) {
    state.position = input.start();
    StartResult start = start_state_fwd(dfa, cache, input, state.position);
    if (!start.ok()) return platform::make_err(start.error());
    sid = start.value();
    state.current_state = sid.as_u32();
  } else {
    sid = LazyStateID::from_raw(*state.current_state);
    // Several patterns can end at one position, and each call reports one. If two end at 3, the
    // first call reports index 0 and stores 1, the second reports index 1 and stores 2, and the
    // third finds 2 equal to the count and scans on.
    if (state.next_match_index) {
      if (!sid.is_match()) platform::fatal_internal_error("overlapping search resumed in a non-match state");
      const std::size_t index = *state.next_match_index;
      const std::size_t count =
          dfa.pattern_len() == 1 ? 1 : cache.state_key(dfa, sid).match_pattern_len();
      if (index < count) {
        state.current_match = MatchEnd{cache.match_pattern(dfa, sid, index), state.position};
        state.next_match_index = index + 1;
        return {};
      }
    }
    state.next_match_index.reset();
    // The saved state has already read the byte at `position`, so scanning resumes one later.
    // After a match found past the span, `position` is `end`, and this step takes it beyond `end`,
    // which ends the search.
    ++state.position;
    if (state.position > end) return {};
  }

  cache.search_start(state.position);
  while (state.position < end) {
    const std::size_t at = state.position;
    // Each byte goes through `next_state`, which computes missing transitions itself, so no
    // unknown state has to be handled below.
    platform::Result<LazyStateID, CacheError> step = dfa.next_state(cache, sid, bytes[at]);
    if (!step.ok()) return platform::make_err(MatchError::gave_up(at));
    sid = step.value();
    // Saved before any return below, so the next call continues from the state that read this
    // byte.
    state.current_state = sid.as_u32();
    if (sid.is_tagged()) {
      if (sid.is_start()) {
        if constexpr (kPrefilter) {
          const auto skip = skip_to_candidate(dfa, cache, input, *pre, at, sid);
          if (!skip.ok()) return platform::make_err(skip.error());
          if (!skip.value()) {
            cache.search_finish(at);
            return {};
          }
          if (*skip.value() > at) {
            state.position = *skip.value();
            // The skip may have replaced `sid` with the start state at the candidate, so the saved
            // id has to follow it.
            state.current_state = sid.as_u32();
            continue;
          }
        }
      } else if (sid.is_match()) {
        // Index 0 is reported now, so the next call asks for index 1 before it reads on.
        state.next_match_index = 1;
        state.current_match = MatchEnd{cache.match_pattern(dfa, sid, 0), at};
        cache.search_finish(at);
        return {};
      } else {
        if (finish_dead_or_quit(cache, sid, at)) return platform::make_err(MatchError::quit(bytes[at], at));
        return {};
      }
    }
    ++state.position;
    cache.search_update(state.position);
  }

  // The outcome is kept in a variable so that `search_finish` runs whether the last step fails or
  // not.
  OverlappingResult result;
  const auto last = step_past_span(dfa, cache, sid, haystack, end, end);
  if (!last.ok()) {
    result = platform::make_err(last.error());
  } else {
    sid = last.value();
    state.current_state = sid.as_u32();
    if (sid.is_match()) {
      state.current_match = MatchEnd{cache.match_pattern(dfa, sid, 0), end};
      state.next_match_index = 1;
    }
  }
  cache.search_finish(end);
  return result;
}

}  // namespace

SearchResult find_fwd(const DFA& dfa, Cache& cache, const SearchInput& input) {
  const meta::prefilter::Prefilter* pre = prefilter_of(dfa, input);
  // The prefilter is null exactly where the variants without one are chosen. Their skipping code
  // is compiled out, so the null pointer is not read.
  if (pre != nullptr) {
    if (input.earliest()) return find_fwd_imp<true, true>(dfa, cache, input, pre);
    return find_fwd_imp<true, false>(dfa, cache, input, pre);
  }
  if (input.earliest()) return find_fwd_imp<false, true>(dfa, cache, input, nullptr);
  return find_fwd_imp<false, false>(dfa, cache, input, nullptr);
}

SearchResult find_rev(const DFA& dfa, Cache& cache, const SearchInput& input) {
  if (input.earliest()) return find_rev_imp<true>(dfa, cache, input);
  return find_rev_imp<false>(dfa, cache, input);
}

OverlappingResult find_overlapping_fwd(const DFA& dfa, Cache& cache, const SearchInput& input,
                                       OverlappingSearchState& state) {
  const meta::prefilter::Prefilter* pre = prefilter_of(dfa, input);
  if (pre != nullptr) return find_overlapping_fwd_imp<true>(dfa, cache, input, state, pre);
  return find_overlapping_fwd_imp<false>(dfa, cache, input, state, nullptr);
}

SearchResult find_fwd_utf8(const DFA& dfa, Cache& cache, const SearchInput& input, MatchEnd first) {
  // The helper gets the match, its offset and a callback that runs `find_fwd` again on an input
  // the helper supplies. Retries reuse the same cache, and their errors come back as from a plain
  // search.
  return util::retry_utf8_split_fwd(input, first, first.offset,
                                    [&](const SearchInput& retry) { return find_fwd(dfa, cache, retry); });
}

SearchResult find_rev_utf8(const DFA& dfa, Cache& cache, const SearchInput& input, MatchEnd first) {
  return util::retry_utf8_split_rev(input, first, first.offset,
                                    [&](const SearchInput& retry) { return find_rev(dfa, cache, retry); });
}

OverlappingResult find_overlapping_fwd_utf8(const SearchInput& input, OverlappingSearchState& state,
                                            const DFA& dfa, Cache& cache) {
  // The callback takes the state as well, because a retry here is a further step of the same
  // overlapping search and not a fresh one.
  return util::retry_utf8_split_overlapping(input, state, [&](const SearchInput& retry, OverlappingSearchState& s) {
    return find_overlapping_fwd(dfa, cache, retry, s);
  });
}

}  // namespace zk::regex::hybrid
