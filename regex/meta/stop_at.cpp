// The stop-at forward and limited reverse scans. Each loop is instantiated
// per earliest flag where the flag is honoured, and leaves its per-byte path
// only for special (dense) or tagged (lazy) states.
//
// Matches show one byte late: a forward DFA entering a match state on the
// byte at `at` reports a match ending at `at`, a reverse DFA one starting at
// `at` + 1. Each scan ends with one transition past its span (the next byte,
// or the end of input) that confirms a match at the span's edge.
#include "regex/meta/stop_at.h"

#include "regex/dfa/accel.h"
#include "regex/hybrid/search.h"

namespace zk::regex::meta {

using util::MatchEnd;
using util::SearchInput;
using util::StateID;
using LazyDFA = regex::hybrid::DFA;
using LazyCache = regex::hybrid::Cache;
using regex::hybrid::LazyStateID;

std::string StopAtOutcome::debug() const {
  if (match_) return "Matched(" + match_->debug() + ")";
  return "StoppedAt(" + std::to_string(offset_) + ")";
}

namespace {

// The result of a scan that met the dead state (or the span end) at `at`.
StopAtOutcome stop(const std::optional<MatchEnd>& found, std::size_t at) {
  return found ? StopAtOutcome::matched(*found) : StopAtOutcome::stopped_at(at);
}

// The limited reverse scans' answer after an end step without a match: a
// remembered start above the span start means the match was still open
// when the scan reached it, and only a scan below the span could settle it.
LimitedResult settle(const std::optional<MatchEnd>& found, std::size_t start) {
  if (found && found->offset > start) return platform::make_err(RetryError::quadratic());
  return found;
}

// Moves `sid` on `byte` (read at `at`): one table read, or on an unknown
// entry the state determinised into the cache. False when the cache gives up.
inline bool lazy_step(const LazyDFA& dfa, LazyCache& cache, const util::ByteClasses& classes, LazyStateID& sid,
                      std::uint8_t byte, std::size_t at) {
  const LazyStateID next = cache.transition(sid.as_usize_untagged() + classes.get(byte));
  if (!next.is_unknown()) {
    sid = next;
    return true;
  }
  cache.search_update(at);
  auto computed = dfa.next_state(cache, sid, byte);
  if (!computed.ok()) return false;
  sid = computed.value();
  return true;
}

template <bool kEarliest>
StopAtResult dense_fwd(const dfa::dense::DFA& dfa, const SearchInput& input) {
  auto first = dfa.start_state_forward(input);
  if (!first.ok()) return platform::make_err(RetryError::from_match_error_limited(std::move(first).error()));
  StateID sid = first.value();
  const dfa::Special& special = dfa.special();
  const std::span<const std::uint8_t> haystack = input.haystack();
  const std::uint8_t* bytes = haystack.data();
  const std::size_t end = input.end();
  std::optional<MatchEnd> found;
  std::size_t at = input.start();
  while (at < end) {
    sid = dfa.next_state(sid, bytes[at]);
    if (special.is_special_state(sid)) {
      if (special.is_match_state(sid)) {
        found = MatchEnd{dfa.match_pattern(sid, 0), at};
        if constexpr (kEarliest) return StopAtOutcome::matched(*found);
      }
      if (special.is_accel_state(sid)) {
        // The byte at `at` led here and is consumed: the next needle is
        // looked for after it, never beyond the span.
        at = dfa::find_needle_fwd(dfa.accelerator(sid), haystack, at + 1, end).value_or(end);
        continue;
      }
      if (special.is_dead_state(sid)) return stop(found, at);
      if (special.is_quit_state(sid)) return platform::make_err(RetryError::fail(at));
      // A start state (tagged for a prefilter this scan does not run) or a
      // plain match state: go on.
    }
    ++at;
  }
  if (end < haystack.size()) {
    sid = dfa.next_state(sid, bytes[end]);
    if (special.is_quit_state(sid)) return platform::make_err(RetryError::fail(end));
  } else {
    sid = dfa.next_eoi_state(sid);
  }
  if (special.is_match_state(sid)) found = MatchEnd{dfa.match_pattern(sid, 0), end};
  return stop(found, end);
}

template <bool kEarliest>
StopAtResult lazy_fwd(const LazyDFA& dfa, LazyCache& cache, const SearchInput& input) {
  regex::hybrid::StartResult first = regex::hybrid::start_state_fwd(dfa, cache, input, input.start());
  if (!first.ok()) return platform::make_err(RetryError::from_match_error_limited(std::move(first).error()));
  LazyStateID sid = first.value();
  const util::ByteClasses& classes = dfa.byte_classes();
  const std::span<const std::uint8_t> haystack = input.haystack();
  const std::uint8_t* bytes = haystack.data();
  const std::size_t end = input.end();
  std::optional<MatchEnd> found;
  std::size_t at = input.start();
  cache.search_start(at);
  while (at < end) {
    if (!lazy_step(dfa, cache, classes, sid, bytes[at], at)) return platform::make_err(RetryError::fail(at));
    if (sid.is_tagged()) {
      if (sid.is_match()) {
        found = MatchEnd{cache.match_pattern(dfa, sid, 0), at};
        if constexpr (kEarliest) {
          cache.search_finish(at);
          return StopAtOutcome::matched(*found);
        }
      } else if (sid.is_dead()) {
        cache.search_finish(at);
        return stop(found, at);
      } else if (sid.is_quit()) {
        cache.search_finish(at);
        return platform::make_err(RetryError::fail(at));
      }
    }
    ++at;
  }
  auto last = end < haystack.size() ? dfa.next_state(cache, sid, bytes[end]) : dfa.next_eoi_state(cache, sid);
  if (!last.ok()) return platform::make_err(RetryError::fail(end));
  sid = last.value();
  cache.search_finish(end);
  if (sid.is_quit()) return platform::make_err(RetryError::fail(end));
  if (sid.is_match()) found = MatchEnd{cache.match_pattern(dfa, sid, 0), end};
  return stop(found, end);
}

}  // namespace

namespace dense {

StopAtResult find_fwd_stop_at(const dfa::dense::DFA& dfa, const SearchInput& input) {
  if (input.earliest()) return dense_fwd<true>(dfa, input);
  return dense_fwd<false>(dfa, input);
}

LimitedResult find_rev_limited(const dfa::dense::DFA& dfa, const SearchInput& input, std::size_t min_start) {
  auto first = dfa.start_state_reverse(input);
  if (!first.ok()) return platform::make_err(RetryError::from_match_error_limited(std::move(first).error()));
  StateID sid = first.value();
  const dfa::Special& special = dfa.special();
  const std::uint8_t* bytes = input.haystack().data();
  const std::size_t start = input.start();
  std::optional<MatchEnd> found;
  if (start < input.end()) {
    std::size_t at = input.end() - 1;
    for (;;) {
      sid = dfa.next_state(sid, bytes[at]);
      if (special.is_special_state(sid)) {
        if (special.is_match_state(sid)) {
          found = MatchEnd{dfa.match_pattern(sid, 0), at + 1};
        } else if (special.is_dead_state(sid)) {
          return found;
        } else if (special.is_quit_state(sid)) {
          return platform::make_err(RetryError::fail(at));
        }
      }
      if (at == start) break;
      --at;
      if (at < min_start) return platform::make_err(RetryError::quadratic());
    }
  }
  if (start > 0) {
    sid = dfa.next_state(sid, bytes[start - 1]);
    if (special.is_quit_state(sid)) return platform::make_err(RetryError::fail(start - 1));
  } else {
    sid = dfa.next_eoi_state(sid);
  }
  if (special.is_match_state(sid)) return std::optional<MatchEnd>(MatchEnd{dfa.match_pattern(sid, 0), start});
  return settle(found, start);
}

}  // namespace dense

namespace hybrid {

StopAtResult find_fwd_stop_at(const LazyDFA& dfa, LazyCache& cache, const SearchInput& input) {
  if (input.earliest()) return lazy_fwd<true>(dfa, cache, input);
  return lazy_fwd<false>(dfa, cache, input);
}

LimitedResult find_rev_limited(const LazyDFA& dfa, LazyCache& cache, const SearchInput& input,
                               std::size_t min_start) {
  regex::hybrid::StartResult first = regex::hybrid::start_state_rev(dfa, cache, input, input.end());
  if (!first.ok()) return platform::make_err(RetryError::from_match_error_limited(std::move(first).error()));
  LazyStateID sid = first.value();
  const util::ByteClasses& classes = dfa.byte_classes();
  const std::uint8_t* bytes = input.haystack().data();
  const std::size_t start = input.start();
  std::optional<MatchEnd> found;
  if (start < input.end()) {
    std::size_t at = input.end() - 1;
    cache.search_start(at);
    for (;;) {
      if (!lazy_step(dfa, cache, classes, sid, bytes[at], at)) return platform::make_err(RetryError::fail(at));
      if (sid.is_tagged()) {
        if (sid.is_match()) {
          found = MatchEnd{cache.match_pattern(dfa, sid, 0), at + 1};
        } else if (sid.is_dead()) {
          cache.search_finish(at);
          return found;
        } else if (sid.is_quit()) {
          cache.search_finish(at);
          return platform::make_err(RetryError::fail(at));
        }
      }
      if (at == start) break;
      --at;
      if (at < min_start) {
        cache.search_finish(at + 1);
        return platform::make_err(RetryError::quadratic());
      }
    }
    cache.search_finish(start);
  }
  auto last = start > 0 ? dfa.next_state(cache, sid, bytes[start - 1]) : dfa.next_eoi_state(cache, sid);
  if (!last.ok()) return platform::make_err(RetryError::fail(start));
  sid = last.value();
  if (start > 0 && sid.is_quit()) return platform::make_err(RetryError::fail(start - 1));
  if (sid.is_match()) return std::optional<MatchEnd>(MatchEnd{cache.match_pattern(dfa, sid, 0), start});
  return settle(found, start);
}

}  // namespace hybrid

}  // namespace zk::regex::meta
