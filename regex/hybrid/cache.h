// The lazy DFA's cache: everything one thread learns while searching with a
// `hybrid::DFA`: the transition table, the start table, the determinised
// state keys with the map from key bytes to state IDs, and the scratch space
// of determinisation.
//
// The cache is bounded by the DFA's capacity through an explicit account
// (`memory_usage`). When a new state does not fit, the cache is cleared and
// rebuilt from nothing, keeping only the state the search stands on; the
// state re-added by a clear and the state added right after it are added
// without a second fit test, so a search always progresses and the account
// may pass the capacity by those two states until the next clear. When
// clearing stops paying (too few bytes searched per cached state since the
// last clear, after a minimum number of clears) the cache gives up and the
// search fails with GaveUp, upon which the caller falls back to another
// engine. Every vector whose capacity the account counts is reserved to its
// exact largest size, so the account, and with it every clear, does not
// depend on a library's growth policy.
//
// Owned by one search at a time; the DFA it serves is shared read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"
#include "regex/dfa/state_key.h"
#include "regex/hybrid/dfa.h"
#include "regex/hybrid/id.h"
#include "regex/util/alphabet.h"
#include "regex/util/input.h"
#include "regex/util/sparse_set.h"

namespace zk::regex::hybrid {

using dfa::DeterminizedState;

// The cache gave up: clearing no longer paid for itself.
struct CacheError {
  // "CacheError".
  std::string debug() const { return "CacheError"; }
};

// Why a start state could not be had.
struct StartStateError {
  enum class Kind : std::uint8_t { Cache, Quit, UnsupportedAnchored };
  Kind kind = Kind::Cache;
  // The quit byte (Quit only).
  std::uint8_t byte = 0;
  // The refused mode (UnsupportedAnchored only).
  util::AnchoredMode mode;

  static StartStateError cache() { return StartStateError{Kind::Cache, 0, {}}; }
  static StartStateError quit(std::uint8_t byte) { return StartStateError{Kind::Quit, byte, {}}; }
  static StartStateError unsupported_anchored(util::AnchoredMode mode) {
    return StartStateError{Kind::UnsupportedAnchored, 0, mode};
  }
};

// The search running on a cache: where it started (or where the last clear
// happened) and how far it got. Reverse searches have `at` below `start`.
struct CacheSearchProgress {
  std::size_t start = 0;
  std::size_t at = 0;

  std::size_t len() const { return start <= at ? at - start : start - at; }
};

class Cache {
 public:
  // An empty cache for `dfa`, initialised with its sentinels.
  explicit Cache(const DFA& dfa);

  // Rebinds the cache to `dfa` (the same or another): clears it, resizes
  // the sets and the scratch space, and zeroes the clear count.
  void reset(const DFA& dfa);

  // The account in bytes: 4 per transition entry and start entry, 16 per
  // state, 20 per state-map entry, the sets' vectors, the stack's and the
  // key builder's capacities, and the bytes of every cached key.
  std::size_t memory_usage() const;

  // Progress records of the search loops. `search_start` first counts an
  // unfinished earlier search; `search_update` and `search_finish` without a
  // search in progress stop the program.
  void search_start(std::size_t at);
  void search_update(std::size_t at) {
    if (!progress_) fatal_no_progress("no in-progress search to update");
    progress_->at = at;
  }
  void search_finish(std::size_t at);
  // Bytes searched since the last clear, the running search included.
  std::size_t search_total_len() const { return bytes_searched_ + (progress_ ? progress_->len() : 0); }

  // The pattern of the `index`-th match of match state `id`: 0 for a
  // one-pattern DFA, else from the state's key.
  util::PatternID match_pattern(const DFA& dfa, LazyStateID id, std::size_t index) const {
    if (dfa.pattern_len() == 1) return util::PatternID::zero();
    return state_key(dfa, id).match_pattern(index);
  }
  // The key of state `id`.
  const DeterminizedState& state_key(const DFA& dfa, LazyStateID id) const {
    return states_[id.as_usize_untagged() >> dfa.stride2()];
  }

  // The entry at `index` of the transition table (a row offset plus a class).
  LazyStateID transition(std::size_t index) const { return transitions_[index]; }

  // Counters, for tests and benchmarks.
  std::size_t clear_count() const { return clear_count_; }
  std::size_t state_len() const { return states_.size(); }
  std::size_t transition_len() const { return transitions_.size(); }
  std::size_t start_len() const { return starts_.size(); }
  std::size_t sparse_set_capacity() const { return sets_.current.capacity(); }

  // The slow path of every transition: determinises the state reached from
  // `current` on `unit`, adds it (clearing the cache if it does not fit, and
  // then keeping `current` alive under a new ID), records the transition
  // and returns the next ID; CacheError when the cache gives up.
  platform::Result<LazyStateID, CacheError> compute_next_state(const DFA& dfa, LazyStateID current,
                                                               util::InputUnit unit);
  // Determinises and stores the start state of `mode` and `kind`.
  platform::Result<LazyStateID, StartStateError> compute_start_state(const DFA& dfa, util::AnchoredMode mode,
                                                                     StartKind kind);
  // The start table entry of `mode` and `kind` (unknown until computed);
  // the caller has checked Pattern(p) against the table.
  LazyStateID start_entry(std::size_t index) const { return starts_[index]; }

 private:
  // The state saved across a clear: none; to-save {old ID, key}; or saved
  // {new ID} once the clear has re-added it.
  struct SavedState {
    enum class Kind : std::uint8_t { None, ToSave, Saved };
    Kind kind = Kind::None;
    LazyStateID id;
    DeterminizedState key = DeterminizedState::dead();
  };

  void init(const DFA& dfa);
  void clear(const DFA& dfa);
  // Clears unless the give-up rule says stop; true when cleared.
  bool try_clear(const DFA& dfa);
  platform::Result<LazyStateID, CacheError> next_state_id(const DFA& dfa);
  // Adds a state; `check_fit` false adds it whatever the account says.
  platform::Result<LazyStateID, CacheError> add_state(const DFA& dfa, DeterminizedState key, LazyStateID tags,
                                                     bool check_fit);
  // Looks up the builder's key or adds it with `tags`; the builder is
  // cleared either way.
  platform::Result<LazyStateID, CacheError> add_builder_state(const DFA& dfa, LazyStateID tags);
  void set_transition(const DFA& dfa, LazyStateID from, std::size_t unit_class, LazyStateID to);
  bool is_valid(const DFA& dfa, LazyStateID id) const;
  // Whether a state with a key of `key_len` bytes fits the capacity.
  bool fits(const DFA& dfa, std::size_t key_len) const;
  void reserve_scratch(const DFA& dfa);
  [[noreturn]] static void fatal_no_progress(const char* message);

  friend class DFA;

  std::vector<LazyStateID> transitions_;
  std::vector<LazyStateID> starts_;
  std::vector<DeterminizedState> states_;
  // Keyed by views of the bytes of the keys in `states_`.
  std::unordered_map<std::string_view, LazyStateID> state_map_;
  util::SparseSets sets_;
  std::vector<util::StateID> stack_;
  dfa::DeterminizedStateBuilder scratch_;
  SavedState saved_;
  std::size_t key_bytes_ = 0;
  std::size_t clear_count_ = 0;
  std::size_t bytes_searched_ = 0;
  std::optional<CacheSearchProgress> progress_;
};

inline platform::Result<LazyStateID, CacheError> DFA::next_state(Cache& cache, LazyStateID current,
                                                                 std::uint8_t byte) const {
  const LazyStateID next = cache.transitions_[current.as_usize_untagged() + classes_.get(byte)];
  if (!next.is_unknown()) return next;
  return cache.compute_next_state(*this, current, util::InputUnit::from_u8(byte));
}

inline platform::Result<LazyStateID, CacheError> DFA::next_eoi_state(Cache& cache, LazyStateID current) const {
  const LazyStateID next = cache.transitions_[current.as_usize_untagged() + eoi_class()];
  if (!next.is_unknown()) return next;
  return cache.compute_next_state(*this, current, classes_.eoi());
}

}  // namespace zk::regex::hybrid
