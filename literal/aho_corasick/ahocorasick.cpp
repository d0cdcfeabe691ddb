// The searches of a built matcher: the anchored-mode and match-kind checks in
// front of the automaton's own leftmost search and overlapping step.
#include "literal/aho_corasick/ahocorasick.h"

namespace zk::literal::aho_corasick {

// Each search passes the start-kind check before it reaches the shared automaton, which does the
// matching itself. The overlapping path makes its checks once, when the iterator is created, so a
// step that still returns an error ends the program instead of reaching the caller.
std::string_view automaton_kind_name(AutomatonKind kind) {
  switch (kind) {
    case AutomatonKind::NoncontiguousNFA: return "NoncontiguousNFA";
    case AutomatonKind::ContiguousNFA: return "ContiguousNFA";
    case AutomatonKind::DFA: return "DFA";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer.
  return "?";
}

std::optional<Match> FindOverlappingIter::next() {
  if (aut_->find_overlapping(input_, state_).has_value()) {
    fatal_internal_error("already checked that no match error can occur here");
  }
  return state_.found;
}

FindResult AhoCorasick::try_find(const Input& input) const {
  if (std::optional<MatchError> error = check_anchor_mode(start_kind_, input.get_anchored())) {
    return platform::make_err(std::move(*error));
  }
  return aut_->find(input);
}

Result<FindOverlappingIter> AhoCorasick::try_find_overlapping_iter(const Input& input) const {
  if (std::optional<MatchError> error = check_anchor_mode(start_kind_, input.get_anchored())) {
    return platform::make_err(std::move(*error));
  }
  if (aut_->match_kind() != MatchKind::Standard) {
    return platform::make_err(MatchError::unsupported_overlapping(aut_->match_kind()));
  }
  // The state itself is dropped. The call is made for its refusal alone, so an automaton that
  // cannot start in this mode fails here and not inside next().
  Result<StateID> start = aut_->start_state(input.get_anchored());
  if (!start.ok()) return std::move(start).take_error();
  return FindOverlappingIter(aut_, input);
}

std::string AhoCorasick::debug() const {
  std::string out = "AhoCorasick(";
  aut_->append_debug(out);
  out += ")";
  return out;
}

}  // namespace zk::literal::aho_corasick
