// The two bounded DFA scans of the reverse strategies, each for the dense
// and for the lazy DFA:
//
// - the stop-at forward search runs a forward DFA from the span start and
//   reports the end of the leftmost-first match or, when there is none, the
//   offset where the scan stopped (the byte that led to the dead state, or
//   the span end), so the caller knows how far the haystack has been read;
// - the limited reverse search runs a reverse DFA from the span end towards
//   its start but never reads a byte below a given minimum start: when it
//   would have to, or when it reaches the span start with a match still
//   open, it stops with `RetryError::Quadratic`, which keeps the reverse
//   strategies linear.
//
// Every quit byte and lazy-DFA give-up becomes `RetryError::Fail` at its
// offset. No prefilter runs, no UTF-8 empty-match retry is applied and no
// state is kept between calls; the DFAs are only read, a lazy search writes
// only the caller's cache. The loops allocate nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/result.h"
#include "regex/dfa/dense.h"
#include "regex/hybrid/cache.h"
#include "regex/hybrid/dfa.h"
#include "regex/meta/retry.h"
#include "regex/util/input.h"
#include "regex/util/match.h"

namespace zk::regex::meta {

// The successful result of a stop-at search: a match, or the offset at
// which a scan without a match stopped.
class StopAtOutcome {
 public:
  static StopAtOutcome matched(util::MatchEnd end) { return StopAtOutcome(end, end.offset); }
  static StopAtOutcome stopped_at(std::size_t offset) { return StopAtOutcome(std::nullopt, offset); }

  // The match (pattern and end offset), or null when the scan stopped.
  const util::MatchEnd* matched() const { return match_ ? &*match_ : nullptr; }
  bool is_matched() const { return match_.has_value(); }
  // Where a scan without a match stopped (the match end for a match).
  std::size_t stopped_at() const { return offset_; }

  // "Matched(MatchEnd { ... })" or "StoppedAt(7)".
  std::string debug() const;

  bool operator==(const StopAtOutcome&) const = default;

 private:
  StopAtOutcome(std::optional<util::MatchEnd> match, std::size_t offset) : match_(match), offset_(offset) {}

  std::optional<util::MatchEnd> match_;
  std::size_t offset_;
};

using StopAtResult = platform::Result<StopAtOutcome, RetryError>;
// A limited reverse search's match START, none, or a retry of either kind.
using LimitedResult = platform::Result<std::optional<util::MatchEnd>, RetryError>;

namespace dense {

// Leftmost-first forward scan of a forward dense DFA over `input`'s span
// (its anchored mode and earliest flag honoured), skipping ahead in
// accelerated states. Fails only on a quit byte.
StopAtResult find_fwd_stop_at(const dfa::dense::DFA& dfa, const util::SearchInput& input);

// Anchored reverse scan of a reverse dense DFA from the span end, reading
// no byte below `min_start`; the earliest flag is not consulted.
LimitedResult find_rev_limited(const dfa::dense::DFA& dfa, const util::SearchInput& input, std::size_t min_start);

}  // namespace dense

namespace hybrid {

// `dense::find_fwd_stop_at` over a forward lazy DFA and its cache; a cache
// that gives up fails at the byte being read.
StopAtResult find_fwd_stop_at(const regex::hybrid::DFA& dfa, regex::hybrid::Cache& cache,
                              const util::SearchInput& input);

// `dense::find_rev_limited` over a reverse lazy DFA and its cache.
LimitedResult find_rev_limited(const regex::hybrid::DFA& dfa, regex::hybrid::Cache& cache,
                               const util::SearchInput& input, std::size_t min_start);

}  // namespace hybrid

}  // namespace zk::regex::meta
