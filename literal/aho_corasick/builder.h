// Building a multi-literal matcher: `AhoCorasickBuilder` compiles a pattern
// list into a noncontiguous NFA and keeps it, or converts it into a
// contiguous NFA or a DFA, as demanded or by an automatic choice.
//
// The automatic choice: a DFA (the fastest and largest automaton) only when
// the start kind is not Both and there are at most 100 patterns; otherwise,
// or when the DFA cannot be built, the contiguous NFA; the noncontiguous NFA
// only when that fails too. A build that cannot be made (identifiers past
// 2^31 - 2, a pattern too long) is an error value for every caller, never a
// stop: pattern lists can come from files of any size.
//
// Builders are plain option records, copied freely.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "literal/aho_corasick/ahocorasick.h"
#include "literal/aho_corasick/automaton/automaton.h"
#include "literal/aho_corasick/dfa/dfa.h"
#include "literal/aho_corasick/nfa/build_error.h"
#include "literal/aho_corasick/nfa/contiguous.h"
#include "literal/aho_corasick/nfa/noncontiguous.h"

namespace zk::literal::aho_corasick {

// The automatic choice tries a DFA for at most this many patterns.
inline constexpr std::uint64_t kMaxPatternsForDfa = 100;

// The options of a build. Defaults: Standard semantics, prefilter on, start
// kind Unanchored, automatic automaton kind; dense depth 3 (noncontiguous)
// and 2 (contiguous); byte classes on.
class AhoCorasickBuilder {
 public:
  AhoCorasickBuilder();

  // Set in all three copies of the noncontiguous options.
  AhoCorasickBuilder& match_kind(MatchKind kind);
  AhoCorasickBuilder& prefilter(bool yes);
  // Set in all three copies: ASCII letters of the patterns match either
  // case (and no prefilter is built).
  AhoCorasickBuilder& ascii_case_insensitive(bool yes);
  // Sets the start kind and that of the DFA options.
  AhoCorasickBuilder& start_kind(StartKind kind);
  // Demands an automaton kind; none leaves the choice automatic.
  AhoCorasickBuilder& kind(std::optional<AutomatonKind> kind);

  // Compiles the patterns (pattern ID = position in the list). Returns the
  // noncontiguous build's error, or that of a demanded conversion.
  BuildResult<AhoCorasick> build(std::span<const std::string_view> patterns) const;
  BuildResult<AhoCorasick> build(const std::vector<std::string>& patterns) const;

  // Keeps or converts a built NFA by the automatic choice; never fails.
  std::pair<std::shared_ptr<const AcAutomaton>, AutomatonKind> choose_automaton_kind(
      std::shared_ptr<const noncontiguous::NFA> nfa) const;

 private:
  noncontiguous::Builder noncontiguous_;
  contiguous::Builder contiguous_;
  dfa::Builder dfa_;
  StartKind start_kind_ = StartKind::Unanchored;
  std::optional<AutomatonKind> kind_;
};

// The leftmost search over a bare DFA, for callers that hold one directly
// (the anchored prefix check of the regex Teddy prefilter).
FindResult find_fwd_ac_dfa(const dfa::DFA& dfa, const Input& input);

}  // namespace zk::literal::aho_corasick
