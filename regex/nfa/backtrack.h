// The bounded backtracker: a depth-first exploration of the Thompson NFA in
// priority order, which resolves capture groups faster than the PikeVM on
// short spans.
//
// Alternatives are tried first to last with an explicit stack of jobs, so
// the first match reached from the leftmost starting position is the
// leftmost-first match, and its capture slots, written in place into the
// caller's list and undone through the stack on the way back, are final at
// once. Every (state, position) pair explored is remembered in a bit set and
// never explored again, across all starting positions of one search: a pair
// that failed once fails again. That keeps a search linear, at most
// states × (span length + 1) steps, but the bit set must fit a fixed budget,
// so a span too long for it is refused with `HaystackTooLong` before any work
// (the fit test runs first on every search).
//
// The engine never stops early for `earliest` and has no match kind: it
// always answers leftmost-first. `BoundedBacktracker` is immutable and shared
// by all threads (NFA and prefilter by reference count); each search needs
// exclusive use of one `backtrack::Cache`, which allocates only when a span
// or a stack outgrows every earlier one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/nfa/nfa.h"
#include "regex/nfa/prefilter_setting.h"
#include "regex/util/captures.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"

namespace zk::regex::nfa {

class BoundedBacktracker;

namespace backtrack {

// The options of a bounded backtracker, each unset until given.
class Config {
 public:
  // The bytes default visited set may use: 256 KiB, 2,097,152 pairs.
  static constexpr std::size_t kDefaultVisitedCapacity = 256 * 1024;

  // The prefilter of unanchored searches; none (the default) means none.
  Config& set_prefilter(const std::optional<meta::prefilter::Prefilter>& pre) {
    pre_.set(pre);
    return *this;
  }
  // The bytes the visited set may use; default 262,144.
  Config& set_visited_capacity(std::size_t bytes) {
    visited_capacity_ = bytes;
    return *this;
  }

  const std::optional<meta::prefilter::Prefilter>& get_prefilter() const { return pre_.get(); }
  std::size_t get_visited_capacity() const { return visited_capacity_.value_or(kDefaultVisitedCapacity); }

  // This configuration with every option that `other` sets taken from it.
  Config overwrite(const Config& other) const;

  // "Config { pre: None, visited_capacity: None }".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  PrefilterSetting pre_;
  std::optional<std::size_t> visited_capacity_;
};

// One job of the exploration stack: try a state at a position, or put a
// capture slot back.
struct BacktrackJob {
  enum class Kind : std::uint8_t { TryState, RestoreSlot };

  Kind kind = Kind::TryState;
  std::uint32_t slot = 0;  // RestoreSlot
  util::StateID state;     // TryState
  std::size_t at = 0;      // TryState: the position; RestoreSlot: the previous value

  static BacktrackJob try_state(util::StateID state, std::size_t at) { return {Kind::TryState, 0, state, at}; }
  static BacktrackJob restore(std::uint32_t slot, util::Slot value) { return {Kind::RestoreSlot, slot, {}, value}; }
};

// One bit per (state, position) pair of the span: bit state × `stride` +
// (position - span start), least significant bit first in 64-bit words.
class VisitedSet {
 public:
  // Sizes the set for `states` states over a span of `span_len` bytes within
  // a budget of `capacity_bytes`, every bit clear. False (nothing changed)
  // when the pairs do not fit the budget.
  bool setup(std::size_t states, std::size_t span_len, std::size_t capacity_bytes);

  // Sets the bit of (`state`, `offset` from the span start); false when it
  // was already set.
  bool insert(util::StateID state, std::size_t offset) {
    const std::size_t bit = state.as_usize() * stride_ + offset;
    std::uint64_t& word = blocks_[bit / 64];
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if ((word & mask) != 0) return false;
    word |= mask;
    return true;
  }

  std::size_t stride() const { return stride_; }
  std::span<const std::uint64_t> blocks() const { return blocks_; }
  std::size_t memory_usage() const { return blocks_.capacity() * sizeof(std::uint64_t); }

 private:
  std::vector<std::uint64_t> blocks_;
  std::size_t stride_ = 0;
};

// The mutable state of backtracker searches: one per thread, reused from
// search to search; made empty.
class Cache {
 public:
  // An empty cache for `backtracker`.
  explicit Cache(const BoundedBacktracker& backtracker);

  // The heap bytes held by the stack and the visited set.
  std::size_t memory_usage() const { return stack.capacity() * sizeof(BacktrackJob) + visited.memory_usage(); }

  std::vector<BacktrackJob> stack;
  VisitedSet visited;
};

}  // namespace backtrack

class BoundedBacktracker {
 public:
  // A backtracker over `nfa` with `config`.
  BoundedBacktracker(backtrack::Config config, thompson::NFA nfa)
      : config_(std::move(config)), nfa_(std::move(nfa)) {}

  const backtrack::Config& config() const { return config_; }
  const thompson::NFA& nfa() const { return nfa_; }
  // A new cache for searches of this backtracker.
  backtrack::Cache create_cache() const { return backtrack::Cache(*this); }

  // The leftmost-first match of `input`, with the captures of the matching
  // path in `slots` (every slot is cleared first; as many as the list holds
  // are recorded). Fails with `HaystackTooLong` (the span length) when the
  // visited set cannot cover the span: states × (span length + 1) bits above
  // 8 × the configured capacity.
  platform::Result<std::optional<util::MatchEnd>, util::MatchError> find_slots(backtrack::Cache& cache,
                                                                              const util::SearchInput& input,
                                                                              std::span<util::Slot> slots) const;

  // "BoundedBacktracker { config: ..., nfa: thompson::NFA(...) }".
  std::string debug() const;

 private:
  platform::Result<std::optional<util::MatchEnd>, util::MatchError> search(backtrack::Cache& cache,
                                                                          const util::SearchInput& input,
                                                                          std::span<util::Slot> slots) const;
  std::optional<util::MatchEnd> explore(backtrack::Cache& cache, const util::SearchInput& input,
                                        std::span<util::Slot> slots, util::StateID start, std::size_t at) const;

  backtrack::Config config_;
  thompson::NFA nfa_;
};

}  // namespace zk::regex::nfa
