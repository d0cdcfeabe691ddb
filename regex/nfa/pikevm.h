// The PikeVM: the engine of last resort, a simulation of the Thompson NFA
// that answers every search, with capture groups, over any haystack.
//
// It steps through the span one byte at a time keeping every live thread of
// the automaton, each with its own capture slots, in a sparse set whose
// insertion order is the threads' priority order. The epsilon closure of a
// state is followed depth first with an explicit stack, first alternates
// first, so each state enters the set once per position, with the captures
// of the highest-priority path that reached it; capture changes along the
// way are undone through the stack. An unanchored search adds the anchored
// start state again at every position (the NFA's unanchored prefix is never
// used), or, when no thread is alive, lets a prefilter skip to the next
// candidate. In the leftmost-first kind a match drops every lower-priority
// thread and no new thread starts, so the last match found is the
// leftmost-first one; the `All` kind keeps every thread and reports the last
// match seen.
//
// Guarantees: time proportional to span length times NFA size, since each
// state is visited at most once per position; a search never fails. Slot
// rows are as wide as the slots the search records, so a search that
// records none (which-patterns-match) keeps no slot rows at all. A cache
// grows only at the start of a search that needs wider rows (or a deeper
// closure stack) than any before it, and never shrinks; the loops allocate
// nothing.
//
// `PikeVM` is immutable and shared by all threads (the NFA and the
// prefilter by reference count); each search needs exclusive use of one
// `pikevm::Cache`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "regex/meta/prefilter/prefilter.h"
#include "regex/nfa/nfa.h"
#include "regex/nfa/prefilter_setting.h"
#include "regex/util/captures.h"
#include "regex/util/identifiers.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/pattern_set.h"
#include "regex/util/sparse_set.h"

namespace zk::regex::nfa {

class PikeVM;

// Where a search of an NFA begins: the state and whether the search is
// anchored. Shared by the two NFA simulations.
struct SearchStart {
  util::StateID state;
  bool anchored = false;
};

// The start of `input` over `nfa`: the anchored start state for `No` (the
// search then counts as anchored only when the NFA is anchored at its start
// by itself) and `Yes`; pattern p's start for `Pattern(p)`; none when p is not
// below the NFA's pattern count.
std::optional<SearchStart> search_start(const thompson::NFA& nfa, const util::SearchInput& input);

namespace pikevm {

// The options of a PikeVM, each unset until given; unset reads as its
// default.
class Config {
 public:
  // The match semantics; default `LeftmostFirst`.
  Config& set_match_kind(util::MatchKind kind) {
    match_kind_ = kind;
    return *this;
  }
  // The prefilter of unanchored searches; none (the default) means none.
  Config& set_prefilter(const std::optional<meta::prefilter::Prefilter>& pre) {
    pre_.set(pre);
    return *this;
  }

  util::MatchKind get_match_kind() const { return match_kind_.value_or(util::MatchKind::LeftmostFirst); }
  const std::optional<meta::prefilter::Prefilter>& get_prefilter() const { return pre_.get(); }

  // This configuration with every option that `other` sets taken from it
  // (a prefilter handle is shared, not copied).
  Config overwrite(const Config& other) const;

  // "Config { match_kind: Some(LeftmostFirst), pre: None }".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  std::optional<util::MatchKind> match_kind_;
  PrefilterSetting pre_;
};

// One step of the epsilon closure's explicit stack: explore a state, or put
// a capture slot back as it was before a Capture state changed it.
struct ClosureStep {
  enum class Kind : std::uint8_t { VisitState, RestoreSlot };

  Kind kind = Kind::VisitState;
  std::uint32_t slot = 0;  // RestoreSlot
  util::StateID state;     // VisitState
  util::Slot value = 0;    // RestoreSlot: the previous value

  static ClosureStep visit(util::StateID state) { return {Kind::VisitState, 0, state, 0}; }
  static ClosureStep restore(std::uint32_t slot, util::Slot value) { return {Kind::RestoreSlot, slot, {}, value}; }
};

// The threads of one position: the set of their states in priority order
// and, per state, the capture slots of the thread in it.
//
// The slot table holds one row per NFA state and one scratch row after
// them; a row is `slots_used` entries wide (the slots the current search
// records) and the row of state s starts at s × `slots_used`. The scratch
// row is all absent between closures. The table grows when a search needs
// more room than any before and never shrinks.
class ActiveStateSet {
 public:
  // Empty, for no NFA; `reset` sizes it.
  ActiveStateSet() = default;

  // Empties the set and sizes it for `nfa`'s states ("sparse set capacity
  // cannot exceed 2147483647" above that count); the slot table keeps its
  // memory and the next search lays its rows out afresh.
  void reset(const thompson::NFA& nfa);

  // Lays the rows out for a search that records `slots_used` slots: grows
  // the table when it is too short ("slot table length doesn't overflow"
  // guards the size) and clears the scratch row. Called before the search
  // loop, never inside it.
  void prepare(std::size_t slots_used);

  util::SparseSet set;
  std::vector<util::Slot> slot_table;
  std::size_t slots_used = 0;

  // The slots of the thread in state `id`.
  std::span<util::Slot> row(util::StateID id) {
    return {slot_table.data() + id.as_usize() * slots_used, slots_used};
  }
  // The scratch row, after the rows of every state.
  std::span<util::Slot> scratch() { return {slot_table.data() + set.capacity() * slots_used, slots_used}; }

  // The heap bytes held.
  std::size_t memory_usage() const {
    return set.memory_usage() + slot_table.capacity() * sizeof(util::Slot);
  }
};

// The mutable state of PikeVM searches: one per thread, reused from search
// to search; every search starts by clearing it.
class Cache {
 public:
  // A cache sized for `vm`'s NFA.
  explicit Cache(const PikeVM& vm);

  // Resizes both sets for another NFA (the meta regex reuses caches).
  void reset(const PikeVM& vm);

  // The heap bytes held by the stack and both sets.
  std::size_t memory_usage() const;

  std::vector<ClosureStep> stack;
  ActiveStateSet curr;
  ActiveStateSet next;
};

}  // namespace pikevm

class PikeVM {
 public:
  // A PikeVM over `nfa` with `config`.
  PikeVM(pikevm::Config config, thompson::NFA nfa) : config_(std::move(config)), nfa_(std::move(nfa)) {}

  const pikevm::Config& config() const { return config_; }
  const thompson::NFA& nfa() const { return nfa_; }
  // A new cache for searches of this PikeVM.
  pikevm::Cache create_cache() const { return pikevm::Cache(*this); }

  // The match of `input` by the configured kind, with the captures of the
  // matching thread written into `slots` (as many as it holds, in the slot
  // layout of the NFA's groups; slots beyond the NFA's slot count are left
  // as they are). Without a match `slots` is unspecified. Never fails.
  std::optional<util::MatchEnd> find_slots(pikevm::Cache& cache, const util::SearchInput& input,
                                           std::span<util::Slot> slots) const;

  // Inserts into `set` every pattern with a match in the span (with the
  // leftmost-first kind, those met before the search's stop rule ends it);
  // patterns already in the set stay. Records no slot. Never fails.
  void which_patterns_match(pikevm::Cache& cache, const util::SearchInput& input, util::PatternSet& set) const;

  // "PikeVM { config: ..., nfa: thompson::NFA(...) }".
  std::string debug() const;

 private:
  std::optional<util::MatchEnd> search_slots(pikevm::Cache& cache, const util::SearchInput& input,
                                             std::span<util::Slot> slots) const;

  pikevm::Config config_;
  thompson::NFA nfa_;
};

}  // namespace zk::regex::nfa
