// `ReverseInner`: the strategy of a single pattern whose useful literal
// stands in its middle. The pattern is split before an inner item whose
// literals a fast prefilter finds; the part before it is compiled in
// reverse. A search finds a literal occurrence, scans backwards from it
// with the reverse DFA of the prefix to the match start, then forwards
// with the Core's DFA from that start to the match end.
//
// Linear time: the reverse scans never go below the end of the previous
// literal occurrence, and no occurrence that an earlier forward scan read
// over is tried again. When either would be needed, when a DFA quits or
// gives up, and for anchored requests, the wrapped `Core` answers.
//
// Immutable after `new_` and shared by every thread; a search writes only
// the caller's `meta::Cache`, whose reverse-inner lazy DFA cache exists
// exactly when the reverse lazy DFA does.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"
#include "regex/meta/cache.h"
#include "regex/meta/core.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/retry.h"
#include "regex/meta/stop_at.h"
#include "regex/meta/strategy.h"
#include "regex/meta/wrappers/dfa.h"
#include "regex/meta/wrappers/hybrid.h"
#include "regex/meta/wrappers/reverse_dfa.h"
#include "regex/meta/wrappers/reverse_hybrid.h"
#include "regex/nfa/nfa.h"
#include "regex/syntax/hir/hir.h"
#include "regex/util/input.h"
#include "regex/util/match.h"

namespace zk::regex::meta::strategy {

class ReverseInner final : public Strategy {
 public:
  // The strategy over `core` for `hirs` (one per pattern), or `core` given
  // back unchanged when the pattern has no usable inner literal: options
  // that rule it out (`autopre` off, the All kind), an anchored start, no
  // DFA in the Core, a fast prefix prefilter already, no split, a refused
  // guard, or no reverse DFA for the prefix.
  static platform::Result<std::unique_ptr<ReverseInner>, std::unique_ptr<Core>> new_(
      std::unique_ptr<Core> core, std::span<const syntax::hir::Hir* const> hirs);

  void append_debug(std::string& out) const override;
  std::string name() const override { return "reverse inner"; }
  const util::GroupInfo& group_info() const override { return core_->group_info(); }
  Cache create_cache() const override;
  void reset_cache(Cache& cache) const override;
  bool is_accelerated() const override { return preinner_.is_fast(); }
  std::size_t memory_usage() const override;
  std::optional<util::PatternMatch> search(Cache& cache, const util::SearchInput& input) const override;
  std::optional<util::MatchEnd> search_half(Cache& cache, const util::SearchInput& input) const override;
  bool is_match(Cache& cache, const util::SearchInput& input) const override;
  std::optional<util::PatternID> search_slots(Cache& cache, const util::SearchInput& input,
                                              std::span<util::Slot> slots) const override;
  void which_overlapping_matches(Cache& cache, const util::SearchInput& input,
                                 util::PatternSet& patterns) const override {
    core_->which_overlapping_matches(cache, input, patterns);
  }

  const Core& core() const { return *core_; }
  const prefilter::Prefilter& preinner() const { return preinner_; }
  const nfa::thompson::NFA& nfarev() const { return nfarev_; }
  // Whether the prefix runs on a reverse dense DFA (else a lazy one).
  bool has_reverse_dfa() const { return dfa_.is_some(); }

  using InnerResult = platform::Result<std::optional<util::PatternMatch>, RetryError>;
  // The leftmost match of an unanchored input by inner literal, reverse
  // and forward scans alone, or why the Core must answer: `Quadratic` when
  // a scan would read bytes an earlier scan of the call already read,
  // `Fail` when a DFA quits or gives up. The searches above fall back on
  // either.
  InnerResult search_inner(Cache& cache, const util::SearchInput& input) const;

 private:
  ReverseInner(std::unique_ptr<Core> core, prefilter::Prefilter preinner, nfa::thompson::NFA nfarev,
               wrappers::ReverseHybrid hybrid, wrappers::ReverseDFA dfa)
      : core_(std::move(core)),
        preinner_(std::move(preinner)),
        nfarev_(std::move(nfarev)),
        hybrid_(std::move(hybrid)),
        dfa_(std::move(dfa)) {}

  // The limited reverse scan of the prefix from the span end to a start
  // no lower than `min_start`.
  platform::Result<std::optional<util::MatchEnd>, RetryError> scan_reverse(Cache& cache,
                                                                          const util::SearchInput& input,
                                                                          std::size_t min_start) const;
  // The Core's forward scan from a match start, stopping where no match can
  // go on.
  platform::Result<StopAtOutcome, RetryError> scan_forward(Cache& cache, const util::SearchInput& input) const;

  std::unique_ptr<Core> core_;
  prefilter::Prefilter preinner_;
  nfa::thompson::NFA nfarev_;
  wrappers::ReverseHybrid hybrid_;
  wrappers::ReverseDFA dfa_;
};

}  // namespace zk::regex::meta::strategy
