// The lazy DFA pair behind the Core strategy: a forward lazy DFA that finds
// where a match ends and a reverse one, over the reverse NFA, that finds
// where it starts. Built only when the `hybrid` option is on; a build error
// of either DFA (a cache capacity below the minimum, say) leaves the wrapper
// absent and the Core uses its other engines. The searches return Quit or
// GaveUp errors that the Core turns into a fallback.
//
// Immutable after build and shared by all threads; each search uses the
// calling thread's `HybridCache`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/result.h"
#include "regex/hybrid/cache.h"
#include "regex/hybrid/dfa.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/regex_info.h"
#include "regex/nfa/nfa.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"
#include "regex/util/pattern_set.h"

namespace zk::regex::meta::wrappers {

// The forward and reverse lazy DFA caches.
struct HybridCache {
  regex::hybrid::Cache forward;
  regex::hybrid::Cache reverse;

  // The accounted bytes of both caches.
  std::size_t memory_usage() const { return forward.memory_usage() + reverse.memory_usage(); }
};

// The settings every lazy DFA of the meta regex shares: start states for
// each pattern, Unicode word boundaries as quit bytes, the configured cache
// capacity with its check, and the give-up rule of 3 clears below 10 bytes
// per state. Match kind, prefilter and start specialisation are the caller's.
regex::hybrid::Config lazy_dfa_config(const Config& config);

class HybridEngine {
 public:
  using SearchResult = platform::Result<std::optional<util::PatternMatch>, util::MatchError>;
  using HalfResult = platform::Result<std::optional<util::MatchEnd>, util::MatchError>;
  using OverlapResult = platform::Result<void, util::MatchError>;

  // Both DFAs under the meta settings, or none when either fails to build.
  static std::optional<HybridEngine> new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                                          const nfa::thompson::NFA& forward, const nfa::thompson::NFA& reverse);

  // Forward scan for the end, then (unless the match is empty or anchored
  // at the span start) an anchored reverse scan from it for the start.
  // Under the All kind this and the half search fail with GaveUp.
  SearchResult try_search(HybridCache& cache, const util::SearchInput& input) const;
  // Forward scan only, with the UTF-8 split retry.
  HalfResult try_search_half_fwd(HybridCache& cache, const util::SearchInput& input) const;
  // Every pattern with a match in the span, into the set (the first end
  // only with `earliest`). Under leftmost-first, a match inside a character
  // of a regex that can match empty fails with GaveUp at that match.
  OverlapResult try_which_overlapping_matches(HybridCache& cache, const util::SearchInput& input,
                                              util::PatternSet& patterns) const;

  const regex::hybrid::DFA& forward() const { return forward_; }
  const regex::hybrid::DFA& reverse() const { return reverse_; }

  HybridCache create_cache() const { return HybridCache{regex::hybrid::Cache(forward_), regex::hybrid::Cache(reverse_)}; }
  void reset_cache(HybridCache& cache) const {
    cache.forward.reset(forward_);
    cache.reverse.reset(reverse_);
  }

  // "HybridEngine(Regex { forward: DFA { ... }, reverse: DFA { ... } })".
  void append_debug(std::string& out) const;

 private:
  HybridEngine(regex::hybrid::DFA forward, regex::hybrid::DFA reverse, bool all_kind)
      : forward_(std::move(forward)), reverse_(std::move(reverse)), all_kind_(all_kind) {}

  regex::hybrid::DFA forward_;
  regex::hybrid::DFA reverse_;
  // The full and half searches are answered by the DFAs only under
  // leftmost-first: under All the DFAs find the last match end, but not
  // which pattern and start the PikeVM reports there, so they fail with
  // GaveUp at the span start and the NFA engines answer.
  bool all_kind_;
};

class Hybrid {
 public:
  // Absent.
  Hybrid() = default;

  // The lazy DFA pair over the forward and reverse NFA when the `hybrid`
  // option is on and both build.
  static Hybrid new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                     const nfa::thompson::NFA& forward, const nfa::thompson::NFA& reverse);

  // The engine whenever it exists; no test of the input.
  const HybridEngine* get(const util::SearchInput&) const { return engine_ ? &*engine_ : nullptr; }
  bool is_some() const { return engine_.has_value(); }
  const HybridEngine* engine() const { return engine_ ? &*engine_ : nullptr; }

  // The forward and reverse caches; none without an engine.
  std::optional<HybridCache> create_cache() const {
    if (!engine_) return std::nullopt;
    return engine_->create_cache();
  }
  void reset_cache(HybridCache& cache) const {
    if (engine_) engine_->reset_cache(cache);
  }

  // "Hybrid(None)" or "Hybrid(Some(HybridEngine(...)))".
  void append_debug(std::string& out) const;

 private:
  std::optional<HybridEngine> engine_;
};

}  // namespace zk::regex::meta::wrappers
