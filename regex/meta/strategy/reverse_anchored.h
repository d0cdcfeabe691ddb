// `ReverseAnchored`: the strategy for regexes whose every match ends at the
// end of the haystack (every pattern ends with the end-of-text assertion)
// and that are not also anchored at the start. The leftmost match is found
// by one anchored scan of the Core's reverse DFA from the span end, which
// stops at the first dead state instead of reading the whole span forwards:
// the time of a search depends on the length of the match, not of the
// haystack.
//
// Anchored requests go to the Core unchanged; a reverse scan that quits or
// gives up hands the same request to the Core's fallback engines, and
// capture groups beyond the implicit ones are resolved by the Core's
// fallback anchored on the match found. Immutable after `new_` and shared by
// all threads; the Core's `meta::Cache` is the only search state.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"
#include "regex/meta/cache.h"
#include "regex/meta/core.h"
#include "regex/meta/retry.h"
#include "regex/meta/strategy.h"

namespace zk::regex::meta::strategy {

class ReverseAnchored final : public Strategy {
 public:
  // The strategy over `core`, or `core` given back unchanged unless every
  // pattern ends with `End`, not every pattern starts with `Start`, and the
  // Core has a dense or a lazy DFA. No option is consulted.
  static platform::Result<std::unique_ptr<ReverseAnchored>, std::unique_ptr<Core>> new_(std::unique_ptr<Core> core);

  // "ReverseAnchored { core: ... }".
  void append_debug(std::string& out) const override;
  std::string name() const override { return "reverse anchored"; }
  const util::GroupInfo& group_info() const override { return core_->group_info(); }
  Cache create_cache() const override { return core_->create_cache(); }
  void reset_cache(Cache& cache) const override { core_->reset_cache(cache); }
  bool is_accelerated() const override { return true; }
  std::size_t memory_usage() const override { return core_->memory_usage(); }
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

 private:
  explicit ReverseAnchored(std::unique_ptr<Core> core) : core_(std::move(core)) {}

  // The start of the leftmost match (a `MatchEnd` whose offset is the
  // START), none, or a `Fail` when the reverse DFA quit or gave up.
  platform::Result<std::optional<util::MatchEnd>, RetryError> try_search_half_anchored_rev(
      Cache& cache, const util::SearchInput& input) const;

  // Owned; immutable.
  std::unique_ptr<Core> core_;
};

}  // namespace zk::regex::meta::strategy
