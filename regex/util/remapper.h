// The renumbering record of the automata that move states after building
// them (the dense DFA puts its special states first, the one-pass DFA its
// match states last).
//
// The builder swaps whole rows of the automaton through `Remapper::swap`,
// which records each swap in `map`; the transitions keep naming the old IDs
// until `Remapper::remap` resolves the recorded permutation into "old ID ->
// new ID" and has the automaton rewrite every ID it holds once. `map` entry i
// is the ID of the state now at index i (identity at first); the state that
// was at index i before the swaps now lives at the index whose entry is i's
// own ID, so resolving is inverting the permutation, in one linear pass.
// IDs may be premultiplied: an ID's index is the ID shifted right by the
// index shift (the dense DFA's stride exponent; 0 for plain state numbers).
#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "regex/util/identifiers.h"

namespace zk::regex::util {

// A resolved renumbering: for every state ID of the automaton before the
// swaps, its ID after them. Valid only during the automaton's rewrite.
class StateRemap {
 public:
  StateRemap(std::span<const StateID> new_ids, unsigned index_shift)
      : new_ids_(new_ids), index_shift_(index_shift) {}

  // The new ID of the state whose ID was `old_id` (an ID of the automaton).
  StateID operator()(StateID old_id) const { return new_ids_[old_id.as_usize() >> index_shift_]; }

 private:
  std::span<const StateID> new_ids_;
  unsigned index_shift_;
};

// What a remapped automaton provides: its number of states, the exchange of
// two whole states by ID, and the rewrite of every state ID it holds
// (transitions and start entries) through a `StateRemap`.
template <class Automaton>
concept RemappableAutomaton = requires(Automaton& automaton, const Automaton& view, StateID id,
                                       const StateRemap& remap) {
  { view.state_len() } -> std::convertible_to<std::size_t>;
  automaton.swap_states(id, id);
  automaton.remap(remap);
};

template <RemappableAutomaton Automaton>
class Remapper {
 public:
  // The identity map over `automaton`'s current states, whose IDs are their
  // indices shifted left by `index_shift`.
  Remapper(const Automaton& automaton, unsigned index_shift) : index_shift_(index_shift) {
    const std::size_t len = automaton.state_len();
    map_.reserve(len);
    for (std::size_t index = 0; index < len; ++index) map_.push_back(id_of(index));
  }

  // Exchanges the states `id1` and `id2` in `automaton` and records it;
  // nothing when the two are the same state.
  void swap(Automaton& automaton, StateID id1, StateID id2) {
    if (id1 == id2) return;
    automaton.swap_states(id1, id2);
    std::swap(map_[index_of(id1)], map_[index_of(id2)]);
  }

  // Resolves the recorded swaps and has `automaton` rewrite every ID it
  // holds to the ID its state has now. The remapper is spent afterwards.
  void remap(Automaton& automaton) {
    std::vector<StateID> new_ids(map_.size());
    for (std::size_t index = 0; index < map_.size(); ++index) {
      new_ids[index_of(map_[index])] = id_of(index);
    }
    automaton.remap(StateRemap(new_ids, index_shift_));
    map_.clear();
  }

 private:
  StateID id_of(std::size_t index) const { return StateID::new_unchecked(index << index_shift_); }
  std::size_t index_of(StateID id) const { return id.as_usize() >> index_shift_; }

  // Entry i: the ID of the state that now sits at index i.
  std::vector<StateID> map_;
  unsigned index_shift_;
};

}  // namespace zk::regex::util
