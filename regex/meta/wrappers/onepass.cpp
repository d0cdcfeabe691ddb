// Building the meta regex's one-pass DFA and its widened slot search.
#include "regex/meta/wrappers/onepass.h"

#include "platform/fatal.h"
#include "regex/meta/wrappers/slot_widening.h"

namespace zk::regex::meta::wrappers {

// Builds an optional one-pass DFA for a regex and runs capture searches on it. Whether the engine
// exists is settled once, in new_, and the cache and debug methods branch on that. A search goes
// through the header's get for the engine, then hands search_slots a cache made by create_cache.
std::optional<util::PatternID> OnePassEngine::search_slots(OnePassCache& cache, const util::SearchInput& input,
                                                           std::span<util::Slot> slots) const {
  // For two patterns and one caller slot, an NFA in UTF-8 mode that can match empty is searched
  // with four temporary slots, and one is copied back.
  return search_slots_widened(dfa_.nfa(), slots, [&](std::span<util::Slot> widened) {
    auto found = dfa_.find_slots(cache, input, widened);
    if (!found.ok()) {
      platform::fatal_internal_error("the one-pass DFA failed on a request it admitted: " + found.error().display());
    }
    return found.value();
  });
}

OnePass OnePass::new_(const RegexInfo& info, const nfa::thompson::NFA& nfa) {
  OnePass out;
  const Config& config = info.config();
  if (!config.get_onepass()) return out;
  // Without explicit groups or a Unicode word boundary the other engines
  // answer as fast.
  const syntax::hir::Properties& props = info.props_union();
  if (props.explicit_captures_len() == 0 && !props.look_set().contains_word_unicode()) return out;
  nfa::onepass::Config onepass_config;
  onepass_config.set_match_kind(config.get_match_kind())
      .set_starts_for_each_pattern(true)
      .set_byte_classes(config.get_byte_classes())
      .set_size_limit(config.get_onepass_size_limit());
  auto built = nfa::onepass::Builder::build(onepass_config, nfa);
  // A build error is dropped here; callers notice it only as get returning null.
  if (built.ok()) out.engine_.emplace(std::move(built).value());
  return out;
}

std::optional<OnePassCache> OnePass::create_cache() const {
  if (!engine_) return std::nullopt;
  return engine_->dfa().create_cache();
}

void OnePass::reset_cache(std::optional<OnePassCache>& cache) const {
  // Tested before the cache, so an absent cache is fatal only when an engine exists.
  if (!engine_) return;
  if (!cache) platform::fatal_internal_error("the one-pass cache is absent");
  engine_->dfa().reset_cache(*cache);
}

void OnePass::append_debug(std::string& out) const {
  if (!engine_) {
    out += "OnePass(None)";
    return;
  }
  out += "OnePass(Some(OnePassEngine(";
  engine_->dfa().append_debug(out);
  out += ")))";
}

}  // namespace zk::regex::meta::wrappers
