// `Core`: the general strategy, which owns every regex engine built for a
// regex and answers each request with the fastest engine that can.
//
// A dense or lazy DFA, when one exists, finds where a match is; the one-pass
// DFA, the bounded backtracker or the PikeVM resolves capture groups over
// the match span only, anchored on the pattern found. When no DFA exists,
// or one stops early (a quit byte, a lazy DFA giving up), the same request
// is answered by the fallback engines, which cannot fail: the one-pass DFA
// for anchored requests, the backtracker within its span limit, else the
// PikeVM. So no search fails and no error ever reaches the caller.
//
// Immutable after `new_`, shared by every thread without locks; engine
// caches live in the caller's `meta::Cache`, the PikeVM's and the
// backtracker's made by the first search that needs them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"
#include "regex/meta/build_error.h"
#include "regex/meta/cache.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/regex_info.h"
#include "regex/meta/strategy.h"
#include "regex/meta/wrappers/backtrack.h"
#include "regex/meta/wrappers/dfa.h"
#include "regex/meta/wrappers/hybrid.h"
#include "regex/meta/wrappers/onepass.h"
#include "regex/meta/wrappers/pikevm.h"
#include "regex/nfa/config.h"
#include "regex/nfa/nfa.h"
#include "regex/syntax/hir/hir.h"

namespace zk::regex::meta {

// The Thompson settings of the meta regex's NFAs under `config`: UTF-8
// mode from `utf8_empty`, the NFA size limit, the look-around matcher's
// line terminator, no shrinking; the forward NFA with the configured
// capture groups, a reverse NFA with none.
nfa::thompson::Config forward_nfa_config(const Config& config);
nfa::thompson::Config reverse_nfa_config(const Config& config);

class Core final : public Strategy {
 public:
  // The engines of `hirs` (one per pattern) under `info`'s options, with the
  // prefix prefilter `pre`. Fails only when the forward NFA, or the reverse
  // NFA that a DFA option asks for, cannot be compiled; a regex with
  // explicit groups whose PikeVM slot tables (16 bytes × states × slots)
  // would exceed the NFA size limit is refused as exceeding that limit.
  static platform::Result<std::unique_ptr<Core>, BuildError> new_(RegexInfo info,
                                                                  std::optional<prefilter::Prefilter> pre,
                                                                  std::span<const syntax::hir::Hir* const> hirs);

  void append_debug(std::string& out) const override;
  std::string name() const override { return "core"; }
  const util::GroupInfo& group_info() const override { return nfa_.group_info(); }
  Cache create_cache() const override;
  void reset_cache(Cache& cache) const override;
  bool is_accelerated() const override { return pre_ && pre_->is_fast(); }
  std::size_t memory_usage() const override;
  std::optional<util::PatternMatch> search(Cache& cache, const util::SearchInput& input) const override;
  std::optional<util::MatchEnd> search_half(Cache& cache, const util::SearchInput& input) const override;
  bool is_match(Cache& cache, const util::SearchInput& input) const override;
  std::optional<util::PatternID> search_slots(Cache& cache, const util::SearchInput& input,
                                              std::span<util::Slot> slots) const override;
  void which_overlapping_matches(Cache& cache, const util::SearchInput& input,
                                 util::PatternSet& patterns) const override;

  // The searches that never run a DFA, for the retries and the reverse
  // strategies. None can fail.
  std::optional<util::PatternMatch> search_fallback(Cache& cache, const util::SearchInput& input) const;
  std::optional<util::MatchEnd> search_half_fallback(Cache& cache, const util::SearchInput& input) const;
  bool is_match_fallback(Cache& cache, const util::SearchInput& input) const;
  std::optional<util::PatternID> search_slots_fallback(Cache& cache, const util::SearchInput& input,
                                                       std::span<util::Slot> slots) const;
  // The groups of a match of `pattern` over `span` (or from its start)
  // that another scan found in `input`: `search_slots_fallback` over `span`
  // alone, anchored on `pattern`.
  std::optional<util::PatternID> search_slots_within(Cache& cache, const util::SearchInput& input,
                                                     util::PatternID pattern, util::SearchSpan span,
                                                     std::span<util::Slot> slots) const;

  const RegexInfo& info() const { return info_; }
  const std::optional<prefilter::Prefilter>& pre() const { return pre_; }
  const nfa::thompson::NFA& nfa() const { return nfa_; }
  const std::optional<nfa::thompson::NFA>& nfarev() const { return nfarev_; }
  // Whether a dense or a lazy DFA was built.
  bool has_dfa() const { return dfa_.is_some(); }
  // The dense DFA pair, when built.
  const wrappers::DFAEngine* dfa_engine() const { return dfa_.engine(); }
  bool has_hybrid() const { return hybrid_.is_some(); }
  // The lazy DFA pair, when built.
  const wrappers::HybridEngine* hybrid_engine() const { return hybrid_.engine(); }
  // Whether a bounded backtracker was built.
  bool has_backtrack() const { return backtrack_.is_some(); }
  // Whether a one-pass DFA was built.
  bool has_onepass() const { return onepass_.is_some(); }

 private:
  Core(RegexInfo info, std::optional<prefilter::Prefilter> pre, nfa::thompson::NFA nfa,
       std::optional<nfa::thompson::NFA> nfarev, wrappers::PikeVM pikevm, wrappers::BoundedBacktracker backtrack,
       wrappers::OnePass onepass, wrappers::Hybrid hybrid, wrappers::DFA dfa)
      : info_(std::move(info)),
        pre_(std::move(pre)),
        nfa_(std::move(nfa)),
        nfarev_(std::move(nfarev)),
        pikevm_(std::move(pikevm)),
        backtrack_(std::move(backtrack)),
        onepass_(std::move(onepass)),
        hybrid_(std::move(hybrid)),
        dfa_(std::move(dfa)) {}

  // Whether a DFA answered (its answer in `out`), or the fallback engines
  // must: no DFA exists, or the one that ran stopped early.
  enum class Scan { Answered, Fallback };
  // The forward scan of `search_half` and `is_match` by the DFA.
  Scan try_search_half(Cache& cache, const util::SearchInput& input, std::optional<util::MatchEnd>& out) const;
  // The whole match by the DFA.
  Scan try_search(Cache& cache, const util::SearchInput& input, std::optional<util::PatternMatch>& out) const;
  template <class Out, class DenseScan, class LazyScan>
  Scan scan_with_dfa(Cache& cache, const util::SearchInput& input, std::optional<Out>& out, DenseScan dense_scan,
                     LazyScan lazy_scan) const;

  nfa::pikevm::Cache& pikevm_cache(Cache& cache) const;
  nfa::backtrack::Cache& backtrack_cache(Cache& cache) const;

  RegexInfo info_;
  std::optional<prefilter::Prefilter> pre_;
  nfa::thompson::NFA nfa_;
  std::optional<nfa::thompson::NFA> nfarev_;
  wrappers::PikeVM pikevm_;
  wrappers::BoundedBacktracker backtrack_;
  wrappers::OnePass onepass_;
  wrappers::Hybrid hybrid_;
  wrappers::DFA dfa_;
};

}  // namespace zk::regex::meta
