// The reverse-inner lazy DFA's settings and debug form.
#include "regex/meta/wrappers/reverse_hybrid.h"

#include "regex/meta/wrappers/hybrid.h"

namespace zk::regex::meta::wrappers {

// Builds a lazy DFA for reverse scans in two layers. The engine's new_ configures and builds it,
// while the wrapper's new_ checks the option first and stores whatever comes back. States are made
// during searches, so each search also needs a cache created from this same engine.
std::optional<ReverseHybridEngine> ReverseHybridEngine::new_(const RegexInfo& info,
                                                            const nfa::thompson::NFA& reverse) {
  // No prefilter: the lazy DFA settings leave it unset.
  regex::hybrid::Config config = lazy_dfa_config(info.config());
  // These calls override the shared lazy DFA settings, so they must follow lazy_dfa_config.
  config.set_match_kind(util::MatchKind::All)
      .set_starts_for_each_pattern(false)
      .set_specialize_start_states(false);
  regex::hybrid::Builder builder;
  builder.configure(config);
  platform::Result<regex::hybrid::DFA, regex::hybrid::BuildError> built = builder.build_from_nfa(reverse);
  if (!built.ok()) return std::nullopt;
  return ReverseHybridEngine(std::move(built).value());
}

void ReverseHybridEngine::append_debug(std::string& out) const {
  out += "ReverseHybridEngine(";
  dfa_.append_debug(out);
  out += ")";
}

ReverseHybrid ReverseHybrid::new_(const RegexInfo& info, const nfa::thompson::NFA& reverse) {
  ReverseHybrid out;
  if (!info.config().get_hybrid()) return out;
  // A failed build arrives as an empty optional, leaving the same state as a disabled option.
  out.engine_ = ReverseHybridEngine::new_(info, reverse);
  return out;
}

void ReverseHybrid::append_debug(std::string& out) const {
  if (!engine_) {
    out += "ReverseHybrid(None)";
    return;
  }
  out += "ReverseHybrid(Some(";
  engine_->append_debug(out);
  out += "))";
}

}  // namespace zk::regex::meta::wrappers
