// `dfa::Flags`: the whole-automaton properties every DFA form carries, taken
// from the NFA when built and read from the header when loaded.
#pragma once

#include <string>

#include "regex/nfa/nfa.h"

namespace zk::regex::dfa {

// Whole-automaton properties taken from the NFA.
struct Flags {
  bool has_empty = false;                 // some pattern can match the empty string
  bool is_utf8 = false;                   // empty matches must not split a code point
  bool is_always_start_anchored = false;  // anchored and unanchored starts are the same

  static Flags from_nfa(const nfa::thompson::NFA& nfa);
  // "Flags { has_empty: false, is_utf8: true, is_always_start_anchored: false }".
  void append_debug(std::string& out) const;
  bool operator==(const Flags&) const = default;
};

}  // namespace zk::regex::dfa
