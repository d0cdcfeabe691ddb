// The bounded backtracker behind the meta strategies: built when the
// `backtrack` option is on and the match kind is leftmost-first, over the
// forward NFA with the strategy's prefix prefilter and the engine's default
// visited capacity.
//
// `get` admits a request only where the engine cannot fail and is worth
// running: not for earliest-stop searches over haystacks longer than 128
// bytes, and not for spans longer than `max_haystack_len`. That length uses
// the engine's own fit test, states × (span length + 1) bits within 8 bits
// per byte of capacity, so every span admitted here fits the visited set;
// an NFA too large for even an empty span is never admitted.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/regex_info.h"
#include "regex/nfa/backtrack.h"
#include "regex/nfa/nfa.h"
#include "regex/util/captures.h"
#include "regex/util/input.h"

namespace zk::regex::meta::wrappers {

// Haystacks longer than this are not backtracked for earliest-stop searches.
inline constexpr std::size_t kMaxEarliestBacktrackHaystack = 128;

class BoundedBacktrackerEngine {
 public:
  explicit BoundedBacktrackerEngine(nfa::BoundedBacktracker engine) : engine_(std::move(engine)) {}

  const nfa::BoundedBacktracker& engine() const { return engine_; }

  // The longest span a visited set of `capacity_bytes` covers for an NFA of
  // `states` states: floor(8 × capacity / states) − 1, at least 0.
  static std::size_t max_haystack_len_for(std::size_t capacity_bytes, std::size_t states);
  // Whether such a visited set covers any span at all, even an empty one
  // (floor(8 × capacity / states) ≥ 1); an NFA of more states than the
  // capacity has bits is never backtracked.
  static bool fits_any_span(std::size_t capacity_bytes, std::size_t states);
  // The same for this engine's capacity and NFA.
  std::size_t max_haystack_len() const;

  // The leftmost-first match of `input` with its groups in `slots` under
  // the slot widening rule. Only for requests `get` admitted: an engine
  // error is a broken invariant.
  std::optional<util::PatternID> search_slots(nfa::backtrack::Cache& cache, const util::SearchInput& input,
                                              std::span<util::Slot> slots) const;

 private:
  nfa::BoundedBacktracker engine_;
};

class BoundedBacktracker {
 public:
  // The backtracker over `nfa`, or an absent one when the `backtrack` option
  // is off or the match kind is All.
  static BoundedBacktracker new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                                 const nfa::thompson::NFA& nfa);

  // The engine when it exists and may answer `input`; null otherwise.
  const BoundedBacktrackerEngine* get(const util::SearchInput& input) const {
    if (!engine_ || !fits_any_span_) return nullptr;
    if (input.earliest() && input.haystack().size() > kMaxEarliestBacktrackHaystack) return nullptr;
    if (input.span().len() > max_haystack_len_) return nullptr;
    return &*engine_;
  }
  bool is_some() const { return engine_.has_value(); }

  // A new, empty cache; none without an engine.
  std::optional<nfa::backtrack::Cache> create_cache() const;
  // Makes `cache` fit: made when absent, its visited set emptied otherwise.
  void reset_cache(std::optional<nfa::backtrack::Cache>& cache) const;

  // "BoundedBacktracker(None)" or "BoundedBacktracker(Some(...))".
  void append_debug(std::string& out) const;

 private:
  BoundedBacktracker() = default;

  std::optional<BoundedBacktrackerEngine> engine_;
  std::size_t max_haystack_len_ = 0;
  bool fits_any_span_ = false;
};

}  // namespace zk::regex::meta::wrappers
