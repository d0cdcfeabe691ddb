// The powerset construction shared by the lazy and the dense DFA: the
// epsilon closure over a Thompson NFA, and the keys of start states and of
// the state reached from a state on one input unit.
//
// Three decisions shape it. Matches are delayed by one unit: a state is a
// match state when the state it was reached from held an NFA Match state, so
// no start state matches and a match at the end of the haystack shows only
// after the end-of-input unit. Look-around is resolved inside the keys:
// look_have records the assertions known to hold where a state is entered,
// look_need those its Look states wait for, and look-ahead is resolved by
// re-closing once the next unit is known. NFA states keep the order in which
// the closure reached them, which is leftmost-first priority order.
//
// The caller owns the sparse sets (sized to the NFA's state count), the
// closure stack and the key builder and reuses them for every computation;
// no recursion, and single-successor chains never touch the stack.
#pragma once

#include <vector>

#include "regex/dfa/start.h"
#include "regex/dfa/state_key.h"
#include "regex/nfa/nfa.h"
#include "regex/util/alphabet.h"
#include "regex/util/match.h"
#include "regex/util/sparse_set.h"

namespace zk::regex::dfa {

// Adds the epsilon closure of `start` under the assertions `look_have` to
// `set`, in depth-first order with higher-priority alternatives first. The
// stack must be empty on entry (else the program stops) and is empty on
// return.
void epsilon_closure(const nfa::thompson::NFA& nfa, StateID start, LookSet look_have, std::vector<StateID>& stack,
                     util::SparseSet& set);

// Writes the states of `set` into an NFA-phase builder in set order, leaving
// out Capture states and adding each Look state's assertion to look_need;
// clears look_have when look_need stays empty.
void add_nfa_states(const nfa::thompson::NFA& nfa, const util::SparseSet& set, DeterminizedStateBuilder& builder);

// Sets the look-behind part of a match-phase builder for a start of `kind`:
// the assertions that hold there and the is_from_word / is_half_crlf flags,
// each only when the NFA uses assertions it matters to.
void set_lookbehind_from_start(const nfa::thompson::NFA& nfa, StartKind kind, DeterminizedStateBuilder& builder);

// Writes into an empty builder the key of the start state for `kind` from
// the NFA start state `nfa_start` (unanchored, anchored or one pattern's),
// leaving it in the NFA phase. Uses sets.current as scratch.
void start_state_key(const nfa::thompson::NFA& nfa, StateID nfa_start, StartKind kind, util::SparseSets& sets,
                     std::vector<StateID>& stack, DeterminizedStateBuilder& builder);

// Writes into an empty builder the key of the state reached from `source` on
// `unit` (a byte or the end of input), leaving it in the NFA phase. With
// LeftmostFirst, the NFA states after a Match state contribute nothing.
void next_state_key(const nfa::thompson::NFA& nfa, util::MatchKind match_kind, util::SparseSets& sets,
                    std::vector<StateID>& stack, const DeterminizedState& source, util::InputUnit unit,
                    DeterminizedStateBuilder& builder);

}  // namespace zk::regex::dfa
