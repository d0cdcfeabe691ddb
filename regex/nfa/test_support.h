// Helpers of the NFA tests: patterns from text through the syntax layer, and
// two small reference walkers over a built NFA (a set-of-states walk for
// whole-string acceptance, a backtracking walk in priority order).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The end of the first match that a backtracking walk in priority order
// finds from `start` at `at` (assertions taken as holding), or none. The NFA
// must have no epsilon cycles.
inline std::optional<std::size_t> first_match_end(const NFA& nfa, StateID start, std::span<const std::uint8_t> haystack,
                                                  std::size_t at) {
  struct Item {
    StateID id;
    std::size_t at;
  };
  std::vector<Item> stack{{start, at}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const State& state = nfa.state(item.id);
    const bool has_byte = item.at < haystack.size();
    const std::uint8_t byte = has_byte ? haystack[item.at] : 0;
    switch (state.kind()) {
      case StateKind::Match:
        return item.at;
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

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

}  // namespace zk::regex::nfa::thompson::testing
