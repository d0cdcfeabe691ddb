// The matcher build: the noncontiguous NFA first, then the demanded or the
// automatically chosen automaton.
#include "literal/aho_corasick/builder.h"

namespace zk::literal::aho_corasick {

// Each of the three option records holds its own match kind and prefilter flag, so the setters
// below write a shared option to every record; missing one would let the automata of a single
// builder disagree. The DFA start kind set here has to agree with the default of start_kind_.
AhoCorasickBuilder::AhoCorasickBuilder() {
  noncontiguous_.match_kind(MatchKind::Standard).prefilter(true).dense_depth(3);
  contiguous_.match_kind(MatchKind::Standard).prefilter(true).dense_depth(2).byte_classes(true);
  dfa_.match_kind(MatchKind::Standard).prefilter(true).start_kind(StartKind::Unanchored)
      .byte_classes(true);
}

AhoCorasickBuilder& AhoCorasickBuilder::match_kind(MatchKind kind) {
  noncontiguous_.match_kind(kind);
  contiguous_.match_kind(kind);
  dfa_.match_kind(kind);
  return *this;
}

AhoCorasickBuilder& AhoCorasickBuilder::prefilter(bool yes) {
  noncontiguous_.prefilter(yes);
  contiguous_.prefilter(yes);
  dfa_.prefilter(yes);
  return *this;
}

AhoCorasickBuilder& AhoCorasickBuilder::ascii_case_insensitive(bool yes) {
  noncontiguous_.ascii_case_insensitive(yes);
  contiguous_.ascii_case_insensitive(yes);
  dfa_.ascii_case_insensitive(yes);
  return *this;
}

// The value is stored twice: choose_automaton_kind and the finished AhoCorasick read start_kind_,
// while the DFA conversion reads its own option. The NFA builders receive no start kind.
AhoCorasickBuilder& AhoCorasickBuilder::start_kind(StartKind kind) {
  start_kind_ = kind;
  dfa_.start_kind(kind);
  return *this;
}

AhoCorasickBuilder& AhoCorasickBuilder::kind(std::optional<AutomatonKind> kind) {
  kind_ = kind;
  return *this;
}

BuildResult<AhoCorasick> AhoCorasickBuilder::build(
    const std::vector<std::string>& patterns) const {
  // The views borrow the caller's strings, which stay alive for the whole call.
  std::vector<std::string_view> views(patterns.begin(), patterns.end());
  return build(std::span<const std::string_view>(views));
}

BuildResult<AhoCorasick> AhoCorasickBuilder::build(
    std::span<const std::string_view> patterns) const {
  auto built = noncontiguous_.build(patterns);
  // Both conversions start from this NFA, so its failure ends the build whichever kind was asked
  // for.
  if (!built.ok()) return std::move(built).take_error();
  auto nfa = std::make_shared<const noncontiguous::NFA>(std::move(built.value()));
  if (!kind_.has_value()) {
    auto [aut, kind] = choose_automaton_kind(std::move(nfa));
    return AhoCorasick(std::move(aut), kind, start_kind_);
  }
  // A demanded kind has no fallback: a failed conversion hands its error to the caller.
  // NoncontiguousNFA converts nothing and leaves the switch for the final return.
  switch (*kind_) {
    case AutomatonKind::DFA: {
      auto dfa = dfa_.build_from_noncontiguous(*nfa);
      if (!dfa.ok()) return std::move(dfa).take_error();
      return AhoCorasick(std::make_shared<const dfa::DFA>(std::move(dfa.value())),
                         AutomatonKind::DFA, start_kind_);
    }
    case AutomatonKind::ContiguousNFA: {
      auto cnfa = contiguous_.build_from_noncontiguous(*nfa);
      if (!cnfa.ok()) return std::move(cnfa).take_error();
      return AhoCorasick(std::make_shared<const contiguous::NFA>(std::move(cnfa.value())),
                         AutomatonKind::ContiguousNFA, start_kind_);
    }
    case AutomatonKind::NoncontiguousNFA:
      break;
  }
  return AhoCorasick(std::move(nfa), AutomatonKind::NoncontiguousNFA, start_kind_);
}

std::pair<std::shared_ptr<const AcAutomaton>, AutomatonKind>
AhoCorasickBuilder::choose_automaton_kind(std::shared_ptr<const noncontiguous::NFA> nfa) const {
  // The limit is inclusive: 100 patterns with start kind Unanchored try the DFA, while 101
  // patterns, or one pattern with Both, go straight to the contiguous NFA. A DFA error is dropped
  // here, and control moves on to the next conversion.
  if (start_kind_ != StartKind::Both && nfa->patterns_len() <= kMaxPatternsForDfa) {
    auto dfa = dfa_.build_from_noncontiguous(*nfa);
    if (dfa.ok()) {
      return {std::make_shared<const dfa::DFA>(std::move(dfa.value())), AutomatonKind::DFA};
    }
  }
  auto cnfa = contiguous_.build_from_noncontiguous(*nfa);
  if (cnfa.ok()) {
    return {std::make_shared<const contiguous::NFA>(std::move(cnfa.value())),
            AutomatonKind::ContiguousNFA};
  }
  return {std::move(nfa), AutomatonKind::NoncontiguousNFA};
}

FindResult find_fwd_ac_dfa(const dfa::DFA& dfa, const Input& input) { return dfa.find(input); }

}  // namespace zk::literal::aho_corasick
