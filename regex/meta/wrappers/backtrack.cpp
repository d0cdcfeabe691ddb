// Building the meta regex's bounded backtracker, its span limit and its
// widened slot search.
#include "regex/meta/wrappers/backtrack.h"

#include <limits>

#include "platform/fatal.h"
#include "regex/meta/wrappers/slot_widening.h"

namespace zk::regex::meta::wrappers {

// A span of n bytes has n + 1 positions, each needing a bit per state, hence the minus one: 100
// bytes give 800 bits, which for 30 states is 26 positions and a span of 25. The result 0 is
// ambiguous, since it also covers an NFA too large for an empty span, so callers must consult
// fits_any_span as well.
std::size_t BoundedBacktrackerEngine::max_haystack_len_for(std::size_t capacity_bytes, std::size_t states) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // Saturates, because multiplying a huge capacity by 8 would wrap round to a small limit.
  const std::size_t bits = capacity_bytes > kMax / 8 ? kMax : capacity_bytes * 8;
  if (states == 0) return kMax;
  const std::size_t per_state = bits / states;
  return per_state == 0 ? 0 : per_state - 1;
}

bool BoundedBacktrackerEngine::fits_any_span(std::size_t capacity_bytes, std::size_t states) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  const std::size_t bits = capacity_bytes > kMax / 8 ? kMax : capacity_bytes * 8;
  // Compares without dividing, so zero states need no special case. With 1 byte, 8 states fit an
  // empty span and 9 do not, though max_haystack_len_for gives 0 for both.
  return states <= bits;
}

std::size_t BoundedBacktrackerEngine::max_haystack_len() const {
  return max_haystack_len_for(engine_.config().get_visited_capacity(), engine_.nfa().states_len());
}

std::optional<util::PatternID> BoundedBacktrackerEngine::search_slots(nfa::backtrack::Cache& cache,
                                                                      const util::SearchInput& input,
                                                                      std::span<util::Slot> slots) const {
  return search_slots_widened(engine_.nfa(), slots, [&](std::span<util::Slot> widened) {
    auto found = engine_.find_slots(cache, input, widened);
    if (!found.ok()) {
      platform::fatal_internal_error("the bounded backtracker failed on a span it admitted: " +
                                     found.error().display());
    }
    const std::optional<util::MatchEnd>& end = found.value();
    // The end offset is dropped here; callers get the pattern and read positions from the slots.
    return end ? std::optional<util::PatternID>(end->pattern) : std::nullopt;
  });
}

BoundedBacktracker BoundedBacktracker::new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                                            const nfa::thompson::NFA& nfa) {
  BoundedBacktracker out;
  // Returning before an engine is set makes get answer null for every input.
  if (!info.config().get_backtrack() || info.config().get_match_kind() == util::MatchKind::All) return out;
  nfa::backtrack::Config config;
  config.set_prefilter(pre);
  out.engine_.emplace(nfa::BoundedBacktracker(std::move(config), nfa));
  // Both limits are computed once, as get tests them on every search. The capacity is read back
  // from the engine because config was moved into it and never set one itself.
  out.max_haystack_len_ = out.engine_->max_haystack_len();
  out.fits_any_span_ = BoundedBacktrackerEngine::fits_any_span(out.engine_->engine().config().get_visited_capacity(),
                                                               nfa.states_len());
  return out;
}

std::optional<nfa::backtrack::Cache> BoundedBacktracker::create_cache() const {
  if (!engine_) return std::nullopt;
  return engine_->engine().create_cache();
}

void BoundedBacktracker::reset_cache(std::optional<nfa::backtrack::Cache>& cache) const {
  if (!engine_) return;
  if (!cache) {
    cache.emplace(engine_->engine().create_cache());
  } else {
    // Only the visited set is replaced; the cache's other members stay as they are.
    cache->visited = nfa::backtrack::VisitedSet();
  }
}

void BoundedBacktracker::append_debug(std::string& out) const {
  if (!engine_) {
    out += "BoundedBacktracker(None)";
    return;
  }
  out += "BoundedBacktracker(Some(BoundedBacktrackerEngine(";
  out += engine_->engine().debug();
  out += ")))";
}

}  // namespace zk::regex::meta::wrappers
