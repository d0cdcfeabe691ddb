// Helpers of the NFA tests: patterns from text through the syntax layer, and
// two small reference walkers over a built NFA (a set-of-states walk for
// whole-string acceptance, a backtracking walk in priority order), and a
// compile that stops the test on an error.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "regex/nfa/compiler.h"
#include "regex/nfa/nfa.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/translate.h"

namespace zk::regex::nfa::thompson::testing {

// The HIR of `pattern` with the default syntax settings; a syntax error
// fails the calling test and gives the empty expression.
inline syntax::hir::Hir hir_of(std::string_view pattern, bool unicode = true) {
  std::optional<syntax::ast::PatternText> text = syntax::ast::PatternText::from_utf8(pattern);
  if (!text) {
    ADD_FAILURE() << "pattern is not UTF-8: " << pattern;
    return syntax::hir::Hir::empty();
  }
  syntax::ast::Parser parser;
  auto parsed = parser.parse(*text);
  if (!parsed.ok()) {
    ADD_FAILURE() << "pattern does not parse: " << pattern;
    return syntax::hir::Hir::empty();
  }
  syntax::hir::Translator translator;
  translator.flags.unicode = unicode;
  translator.utf8 = false;
  auto translated = translator.translate(pattern, parsed.value());
  if (!translated.ok()) {
    ADD_FAILURE() << "pattern does not translate: " << pattern;
    return syntax::hir::Hir::empty();
  }
  return std::move(translated).value();
}

// Adds to `set` every state reachable from `id` by epsilon transitions
// (assertions taken as holding), `id` included.
inline void epsilon_closure(const NFA& nfa, StateID id, std::vector<bool>& set) {
  std::vector<StateID> stack{id};
  while (!stack.empty()) {
    const StateID s = stack.back();
    stack.pop_back();
    if (set[s.as_usize()]) continue;
    set[s.as_usize()] = true;
    const State& state = nfa.state(s);
    if (const auto* look = state.get<State::Look>()) stack.push_back(look->next);
    if (const auto* capture = state.get<State::Capture>()) stack.push_back(capture->next);
    if (const auto* binary = state.get<State::BinaryUnion>()) {
      stack.push_back(binary->alt1);
      stack.push_back(binary->alt2);
    }
    if (const auto* alternatives = state.get<State::Union>()) {
      for (StateID alt : alternatives->alternates) stack.push_back(alt);
    }
  }
}

// Whether the NFA, started at `start`, matches the whole of `bytes`.
inline bool accepts(const NFA& nfa, StateID start, std::span<const std::uint8_t> bytes) {
  std::vector<bool> current(nfa.states_len(), false);
  epsilon_closure(nfa, start, current);
  for (std::uint8_t byte : bytes) {
    std::vector<bool> next(nfa.states_len(), false);
    for (std::size_t i = 0; i < current.size(); ++i) {
      if (!current[i]) continue;
      const State& state = nfa.states()[i];
      if (const auto* range = state.get<State::ByteRange>()) {
        if (range->trans.matches_byte(byte)) epsilon_closure(nfa, range->trans.next, next);
      } else if (const auto* sparse = state.get<State::Sparse>()) {
        for (const Transition& t : sparse->transitions) {
          if (t.matches_byte(byte)) epsilon_closure(nfa, t.next, next);
        }
      }
    }
    current.swap(next);
  }
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (current[i] && nfa.states()[i].kind() == StateKind::Match) return true;
  }
  return false;
}

// A match found by a walk: its end and its pattern.
struct MatchAt {
  std::size_t end;
  std::size_t pattern;
  bool operator==(const MatchAt&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const MatchAt& m) {
    return out << "end " << m.end << " of pattern " << m.pattern;
  }
};

// The first match that a backtracking walk in priority order finds from
// `start` at `at` (assertions taken as holding), or none. A (state,
// position) pair already explored led to no match and is skipped, which
// keeps epsilon loops finite and leaves the priority order intact.
inline std::optional<MatchAt> first_match(const NFA& nfa, StateID start, std::span<const std::uint8_t> haystack,
                                          std::size_t at) {
  struct Item {
    StateID id;
    std::size_t at;
  };
  // The pairs explored so far, kept sparse: a dense states x positions map
  // would take gigabytes for a long literal over a long haystack.
  const std::size_t width = haystack.size() + 1;
  std::unordered_set<std::size_t> seen;
  std::vector<Item> stack{{start, at}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    if (!seen.insert(item.id.as_usize() * width + item.at).second) continue;
    const State& state = nfa.state(item.id);
    const bool has_byte = item.at < haystack.size();
    const std::uint8_t byte = has_byte ? haystack[item.at] : 0;
    switch (state.kind()) {
      case StateKind::Match:
        return MatchAt{item.at, state.get<State::Match>()->pattern.as_usize()};
      case StateKind::ByteRange: {
        const Transition& t = state.get<State::ByteRange>()->trans;
        if (has_byte && t.matches_byte(byte)) stack.push_back({t.next, item.at + 1});
        break;
      }
      case StateKind::Sparse:
        for (const Transition& t : state.get<State::Sparse>()->transitions) {
          if (has_byte && t.matches_byte(byte)) stack.push_back({t.next, item.at + 1});
        }
        break;
      case StateKind::Look:
        stack.push_back({state.get<State::Look>()->next, item.at});
        break;
      case StateKind::Capture:
        stack.push_back({state.get<State::Capture>()->next, item.at});
        break;
      case StateKind::BinaryUnion:
        stack.push_back({state.get<State::BinaryUnion>()->alt2, item.at});
        stack.push_back({state.get<State::BinaryUnion>()->alt1, item.at});
        break;
      case StateKind::Union: {
        const auto& alternates = state.get<State::Union>()->alternates;
        for (auto it = alternates.rbegin(); it != alternates.rend(); ++it) stack.push_back({*it, item.at});
        break;
      }
      case StateKind::Dense:
      case StateKind::Fail:
        break;
    }
  }
  return std::nullopt;
}

// The end of `first_match`.
inline std::optional<std::size_t> first_match_end(const NFA& nfa, StateID start, std::span<const std::uint8_t> haystack,
                                                  std::size_t at) {
  std::optional<MatchAt> found = first_match(nfa, start, haystack, at);
  if (!found) return std::nullopt;
  return found->end;
}

// The NFA of `hirs` under `config`; an error fails the calling test and
// stops it.
inline NFA compile(const std::vector<syntax::hir::Hir>& hirs, const Config& config = Config()) {
  Compiler compiler;
  compiler.configure(config);
  BuildResult<NFA> built = compiler.build_from_hirs(hirs);
  if (!built.ok()) {
    ADD_FAILURE() << "unexpected error " << built.error().debug();
    std::abort();
  }
  return std::move(built).value();
}

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

}  // namespace zk::regex::nfa::thompson::testing
