// The reverse-inner strategy's own reverse lazy DFA, over the reverse NFA of
// the part of the pattern before its inner literal: under the All kind, so
// it finds the leftmost start, with anchored and unanchored starts built on
// demand but none per pattern, no prefilter and no start specialisation.
// Built only when the `hybrid` option is on; a build error leaves it absent.
// Its only search is the limited reverse scan, which stops with a retry
// rather than read below a minimum start.
//
// Immutable after build and shared by all threads; each search uses the
// calling thread's `ReverseHybridCache`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "regex/hybrid/cache.h"
#include "regex/hybrid/dfa.h"
#include "regex/meta/regex_info.h"
#include "regex/meta/stop_at.h"
#include "regex/nfa/nfa.h"
#include "regex/util/input.h"

namespace zk::regex::meta::wrappers {

// The reverse lazy DFA's cache.
struct ReverseHybridCache {
  regex::hybrid::Cache reverse;

  // The accounted bytes of the cache.
  std::size_t memory_usage() const { return reverse.memory_usage(); }
};

class ReverseHybridEngine {
 public:
  // The reverse lazy DFA under the meta settings, or none when it fails to
  // build (a cache capacity below its minimum, say).
  static std::optional<ReverseHybridEngine> new_(const RegexInfo& info, const nfa::thompson::NFA& reverse);

  // The limited reverse scan from the span end (the input is anchored):
  // the leftmost match start, reading no byte below `min_start`.
  LimitedResult try_search_half_rev_limited(ReverseHybridCache& cache, const util::SearchInput& input,
                                            std::size_t min_start) const {
    return hybrid::find_rev_limited(dfa_, cache.reverse, input, min_start);
  }

  const regex::hybrid::DFA& reverse() const { return dfa_; }

  ReverseHybridCache create_cache() const { return ReverseHybridCache{regex::hybrid::Cache(dfa_)}; }
  void reset_cache(ReverseHybridCache& cache) const { cache.reverse.reset(dfa_); }

  // "ReverseHybridEngine(DFA { ... })".
  void append_debug(std::string& out) const;

 private:
  explicit ReverseHybridEngine(regex::hybrid::DFA dfa) : dfa_(std::move(dfa)) {}

  regex::hybrid::DFA dfa_;
};

class ReverseHybrid {
 public:
  // Absent.
  ReverseHybrid() = default;

  // The reverse lazy DFA when the `hybrid` option is on and it builds.
  static ReverseHybrid new_(const RegexInfo& info, const nfa::thompson::NFA& reverse);

  // The engine whenever it exists; no test of the input.
  const ReverseHybridEngine* get(const util::SearchInput&) const { return engine(); }
  const ReverseHybridEngine* engine() const { return engine_ ? &*engine_ : nullptr; }
  bool is_some() const { return engine_.has_value(); }

  // A cache for the engine; none without one.
  std::optional<ReverseHybridCache> create_cache() const {
    if (!engine_) return std::nullopt;
    return engine_->create_cache();
  }
  void reset_cache(ReverseHybridCache& cache) const {
    if (engine_) engine_->reset_cache(cache);
  }

  // "ReverseHybrid(None)" or "ReverseHybrid(Some(ReverseHybridEngine(...)))".
  void append_debug(std::string& out) const;

 private:
  std::optional<ReverseHybridEngine> engine_;
};

}  // namespace zk::regex::meta::wrappers
