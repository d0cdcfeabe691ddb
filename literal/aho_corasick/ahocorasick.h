// The multi-literal matcher: one Aho-Corasick automaton of any of the three
// kinds behind the automaton interface, with its start kind, answering
// leftmost and overlapping searches.
//
// An `AhoCorasick` is immutable; copies share one reference-counted
// automaton, which any number of threads search at once. Building one is the
// job of `AhoCorasickBuilder` (aho_corasick/builder.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "literal/aho_corasick/automaton/automaton.h"

namespace zk::literal::aho_corasick {

// Which automaton an AhoCorasick holds.
enum class AutomatonKind : std::uint8_t { NoncontiguousNFA, ContiguousNFA, DFA };

// "NoncontiguousNFA", "ContiguousNFA" or "DFA".
std::string_view automaton_kind_name(AutomatonKind kind);

// The matches of an overlapping search, one per call of `next`, ordered by
// end offset and, for one end, in the order of the match state's list
// (longest first, then by pattern ID). Owns its search state; shares the
// automaton.
class FindOverlappingIter {
 public:
  // The next match, or none once the search is over.
  std::optional<Match> next();

 private:
  friend class AhoCorasick;
  FindOverlappingIter(std::shared_ptr<const AcAutomaton> aut, Input input)
      : aut_(std::move(aut)), input_(input) {}

  std::shared_ptr<const AcAutomaton> aut_;
  Input input_;
  AcOverlapState state_;
};

class AhoCorasick {
 public:
  AhoCorasick(std::shared_ptr<const AcAutomaton> aut, AutomatonKind kind, StartKind start_kind)
      : aut_(std::move(aut)), kind_(kind), start_kind_(start_kind) {}

  // The leftmost match (the first one under Standard semantics), none, or
  // InvalidInputAnchored / InvalidInputUnanchored when the start kind cannot
  // serve the input's anchored mode.
  FindResult try_find(const Input& input) const;
  // An iterator over every overlapping match, or an error: the anchored-mode
  // check, UnsupportedOverlapping unless the match kind is Standard, or the
  // automaton's start-state refusal. Steps of the iterator cannot fail.
  Result<FindOverlappingIter> try_find_overlapping_iter(const Input& input) const;

  // Heap bytes of the automaton, its prefilter included.
  std::uint64_t memory_usage() const { return aut_->memory_usage(); }
  AutomatonKind kind() const { return kind_; }
  StartKind start_kind() const { return start_kind_; }
  MatchKind match_kind() const { return aut_->match_kind(); }
  std::uint64_t patterns_len() const { return aut_->patterns_len(); }
  const AcAutomaton& automaton() const { return *aut_; }
  // "AhoCorasick(" + the automaton's dump + ")".
  std::string debug() const;

 private:
  std::shared_ptr<const AcAutomaton> aut_;
  AutomatonKind kind_;
  StartKind start_kind_;
};

}  // namespace zk::literal::aho_corasick
