// `ReverseSuffix`: the strategy for a single pattern whose every match ends
// with the same literal while it has no fast prefix literal (\d+ing, say).
//
// A search finds the next occurrence of the suffix with a fast prefilter,
// runs the Core's reverse DFA anchored at the occurrence's end back towards
// the span start to find the leftmost start of a match ending there, then
// the forward DFA anchored at that start to find where the leftmost-first
// match really ends (a greedy match can run past the occurrence). An
// occurrence with no match ending at it moves the search one byte past the
// occurrence's start, and every later reverse scan is bounded by the end of
// the previous occurrence: a scan that would read those bytes again stops
// with `RetryError::Quadratic` and the request goes to the Core, so each
// call does linear work.
//
// Anchored requests, quitting or give-up DFAs and the quadratic stop are
// answered by the wrapped Core. Immutable after `new_` and shared by all
// threads; the Core's `meta::Cache` is the only search state.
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
#include "regex/meta/strategy.h"
#include "regex/syntax/hir/hir.h"

namespace zk::regex::meta::strategy {

class ReverseSuffix final : public Strategy {
 public:
  // The strategy over `core` for `hirs` (one per pattern), or `core` given
  // back unchanged when any condition fails: `autopre` on, a match kind
  // other than All, not every pattern anchored at the start, a dense or
  // lazy DFA in the Core, no fast prefix prefilter, a non-empty common
  // suffix of a finite suffix literal sequence with a fast prefilter, and
  // the reverse-suffix guard's consent.
  static platform::Result<std::unique_ptr<ReverseSuffix>, std::unique_ptr<Core>> new_(
      std::unique_ptr<Core> core, std::span<const syntax::hir::Hir* const> hirs);

  // "ReverseSuffix { core: ..., pre: ... }".
  void append_debug(std::string& out) const override;
  std::string name() const override { return "reverse suffix"; }
  const util::GroupInfo& group_info() const override { return core_->group_info(); }
  Cache create_cache() const override { return core_->create_cache(); }
  void reset_cache(Cache& cache) const override { core_->reset_cache(cache); }
  bool is_accelerated() const override { return pre_.is_fast(); }
  std::size_t memory_usage() const override;
  std::optional<util::PatternMatch> search(Cache& cache, const util::SearchInput& input) const override;
  std::optional<util::MatchEnd> search_half(Cache& cache, const util::SearchInput& input) const override;
  bool is_match(Cache& cache, const util::SearchInput& input) const override;
  std::optional<util::PatternID> search_slots(Cache& cache, const util::SearchInput& input,
                                              std::span<util::Slot> slots) const override;
  void which_overlapping_matches(Cache& cache, const util::SearchInput& input,
                                 util::PatternSet& patterns) const override;

  const Core& core() const { return *core_; }
  // The prefilter over the suffix literal.
  const prefilter::Prefilter& pre() const { return pre_; }

 private:
  ReverseSuffix(std::unique_ptr<Core> core, prefilter::Prefilter pre) : core_(std::move(core)), pre_(std::move(pre)) {}

  using StartResult = platform::Result<std::optional<util::MatchEnd>, RetryError>;
  // The start of the leftmost match ending at the first suffix occurrence
  // that ends one, as a `MatchEnd` whose offset is the start; none when no
  // occurrence does; or why the DFAs could not tell.
  StartResult try_search_start(Cache& cache, const util::SearchInput& input) const;
  // The end of the leftmost-first match of `start`'s pattern beginning at
  // `start`, or the forward DFA's stop as a `Fail`. A match is certain.
  platform::Result<util::MatchEnd, RetryError> try_fwd_confirm(Cache& cache, const util::SearchInput& input,
                                                               util::MatchEnd start) const;

  // Owned; immutable.
  std::unique_ptr<Core> core_;
  prefilter::Prefilter pre_;
};

}  // namespace zk::regex::meta::strategy
