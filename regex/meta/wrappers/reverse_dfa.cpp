// The reverse-inner dense DFA's settings and debug form.
#include "regex/meta/wrappers/reverse_dfa.h"

namespace zk::regex::meta::wrappers {

// Decides whether a reverse dense DFA is worth having and builds it under fixed settings. Each
// refusal returns a default object, whose null engine get passes on to the caller.
ReverseDFA ReverseDFA::new_(const RegexInfo& info, const nfa::thompson::NFA& reverse) {
  const Config& config = info.config();
  if (!config.get_dfa()) return ReverseDFA();
  // With a limit of 30, an NFA of 30 states is built and one of 31 is not; an unset limit skips
  // the test.
  if (const std::optional<std::size_t> limit = config.get_dfa_state_limit(); limit && reverse.states_len() > *limit) {
    return ReverseDFA();
  }
  std::optional<std::size_t> size_limit = config.get_dfa_size_limit();
  // The same value caps two separate things below, so a limit of 1001 gives each 500.
  if (size_limit) *size_limit /= 2;

  // No prefilter and no minimisation: both stay unset.
  dfa::dense::Config dense_config;
  // Under All the scan runs on past its first match: for a+ ending at offset 3 of aaa, it reaches
  // start 0 instead of stopping at 2.
  dense_config.set_match_kind(util::MatchKind::All)
      .set_accelerate(false)
      .set_starts(dfa::StartSupport::Anchored)
      .set_starts_for_each_pattern(false)
      .set_byte_classes(config.get_byte_classes())
      .set_unicode_word_boundary(true)
      .set_specialize_start_states(false)
      .set_determinize_size_limit(size_limit)
      .set_dfa_size_limit(size_limit);
  dfa::dense::Builder builder;
  builder.configure(dense_config);
  platform::Result<dfa::dense::DFA, dfa::dense::BuildError> built = builder.build_from_nfa(reverse);
  if (!built.ok()) return ReverseDFA();
  ReverseDFA out;
  out.engine_ = std::make_shared<const ReverseDFAEngine>(std::move(built).value());
  return out;
}

void ReverseDFA::append_debug(std::string& out) const {
  if (!engine_) {
    out += "ReverseDFA(None)";
    return;
  }
  out += "ReverseDFA(Some(ReverseDFAEngine(" + std::to_string(engine_->reverse().state_len()) + " states)))";
}

}  // namespace zk::regex::meta::wrappers
