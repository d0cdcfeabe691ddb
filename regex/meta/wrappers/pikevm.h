// The PikeVM behind the meta strategies: always built, over the forward NFA
// with the regex's match kind and the strategy's prefix prefilter. It is the
// engine of last resort, answering every request that no faster engine can.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/regex_info.h"
#include "regex/nfa/nfa.h"
#include "regex/nfa/pikevm.h"
#include "regex/util/captures.h"
#include "regex/util/input.h"
#include "regex/util/pattern_set.h"

namespace zk::regex::meta::wrappers {

class PikeVMEngine {
 public:
  explicit PikeVMEngine(nfa::PikeVM vm) : vm_(std::move(vm)) {}

  const nfa::PikeVM& engine() const { return vm_; }

  // The match of `input` with its groups written into `slots` under the
  // slot widening rule, and its pattern. Never fails.
  std::optional<util::PatternID> search_slots(nfa::pikevm::Cache& cache, const util::SearchInput& input,
                                              std::span<util::Slot> slots) const;
  // Adds every pattern with a match in the span to `patterns`.
  void which_patterns_match(nfa::pikevm::Cache& cache, const util::SearchInput& input,
                            util::PatternSet& patterns) const {
    vm_.which_patterns_match(cache, input, patterns);
  }

 private:
  nfa::PikeVM vm_;
};

class PikeVM {
 public:
  // The PikeVM over `nfa` with `pre` (shared) and the match kind of `info`.
  static PikeVM new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                     const nfa::thompson::NFA& nfa);

  const PikeVMEngine& get() const { return engine_; }
  // A new cache for the engine.
  nfa::pikevm::Cache create_cache() const { return engine_.engine().create_cache(); }
  // Resizes both active-state sets of `cache` for the engine.
  void reset_cache(nfa::pikevm::Cache& cache) const { cache.reset(engine_.engine()); }

  // "PikeVM(PikeVMEngine(...))".
  void append_debug(std::string& out) const;

 private:
  explicit PikeVM(PikeVMEngine engine) : engine_(std::move(engine)) {}

  PikeVMEngine engine_;
};

}  // namespace zk::regex::meta::wrappers
