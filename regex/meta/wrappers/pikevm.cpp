// Building the meta regex's PikeVM and its widened slot search.
#include "regex/meta/wrappers/pikevm.h"

#include "regex/meta/wrappers/slot_widening.h"

namespace zk::regex::meta::wrappers {

// Wraps the PikeVM so that a capture search reports just the matching pattern, with offsets going
// into the slots. Construction has no failing path, so unlike the optional engines this one needs
// no presence test before use.
std::optional<util::PatternID> PikeVMEngine::search_slots(nfa::pikevm::Cache& cache,
                                                          const util::SearchInput& input,
                                                          std::span<util::Slot> slots) const {
  return search_slots_widened(vm_.nfa(), slots, [&](std::span<util::Slot> widened) {
    // The callback must return a pattern ID, so the rest of the match end is dropped.
    const std::optional<util::MatchEnd> found = vm_.find_slots(cache, input, widened);
    return found ? std::optional<util::PatternID>(found->pattern) : std::nullopt;
  });
}

PikeVM PikeVM::new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                    const nfa::thompson::NFA& nfa) {
  nfa::pikevm::Config config;
  // An empty pre leaves the search without a prefilter.
  config.set_match_kind(info.config().get_match_kind()).set_prefilter(pre);
  return PikeVM(PikeVMEngine(nfa::PikeVM(std::move(config), nfa)));
}

void PikeVM::append_debug(std::string& out) const {
  out += "PikeVM(PikeVMEngine(";
  out += engine_.engine().debug();
  out += "))";
}

}  // namespace zk::regex::meta::wrappers
