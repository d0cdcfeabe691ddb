// The lazy DFA: a deterministic automaton over the haystack's bytes whose
// states are determinised from a Thompson NFA the first time a search needs
// them, into a bounded cache that each thread owns (regex/hybrid/cache.h).
//
// This is the engine's immutable half: the configuration, the shared NFA,
// the byte classes (with quit bytes as classes of their own), the start byte
// map and the transition-table stride. A DFA is immutable after
// `Builder::build_from_nfa` and shared read-only by every search thread; the
// operations that read or fill a cache are declared here and defined beside
// the cache.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/result.h"
#include "regex/dfa/start.h"
#include "regex/hybrid/config.h"
#include "regex/hybrid/id.h"
#include "regex/nfa/nfa.h"
#include "regex/util/alphabet.h"
#include "regex/util/input.h"

namespace zk::regex::hybrid {

using dfa::StartKind;

class Cache;
struct CacheError;
struct StartStateError;

class DFA {
 public:
  // The configuration as given, options unresolved.
  const Config& config() const { return config_; }
  const nfa::thompson::NFA& nfa() const { return nfa_; }
  // Log2 of the row length of the transition table, and the row length.
  std::size_t stride2() const { return stride2_; }
  std::size_t stride() const { return std::size_t{1} << stride2_; }
  const dfa::StartByteMap& start_map() const { return start_map_; }
  const util::ByteClasses& byte_classes() const { return classes_; }
  // The resolved quit set.
  const util::ByteSet& quitset() const { return quitset_; }
  std::size_t pattern_len() const { return nfa_.pattern_len(); }
  // The resolved capacity of one cache, in bytes.
  std::size_t cache_capacity() const { return cache_capacity_; }
  // The class of the end-of-input unit (class of byte 255 plus one).
  std::size_t eoi_class() const { return std::size_t{classes_.get(255)} + 1; }
  // Whether an unanchored start state is the same whatever precedes it: no
  // assertion can occur at the start of a match.
  bool is_universal_start() const { return nfa_.look_set_prefix_any().is_empty(); }

  // The sentinel IDs: unknown is row 0, dead row 1, quit row 2.
  LazyStateID unknown_id() const { return LazyStateID().to_unknown(); }
  LazyStateID dead_id() const { return LazyStateID::from_raw(static_cast<std::uint32_t>(stride())).to_dead(); }
  LazyStateID quit_id() const {
    return LazyStateID::from_raw(static_cast<std::uint32_t>(2 * stride())).to_quit();
  }

  // The state reached from `current` on `byte`: one table read, or on an
  // unknown entry the state determinised into the cache (which may clear
  // it or give up). Defined in cache.h.
  platform::Result<LazyStateID, CacheError> next_state(Cache& cache, LazyStateID current, std::uint8_t byte) const;
  // The same for the end-of-input unit.
  platform::Result<LazyStateID, CacheError> next_eoi_state(Cache& cache, LazyStateID current) const;
  // The start state for a mode and a start kind, computed on a miss.
  // Pattern(p) without per-pattern starts fails with UnsupportedAnchored;
  // a pattern beyond the count gives the dead state.
  platform::Result<LazyStateID, StartStateError> start_state(Cache& cache, util::AnchoredMode mode,
                                                             StartKind kind) const;

  // The smallest cache capacity in bytes a lazy DFA over `nfa` with
  // `classes` accepts: room for the three sentinels and two states with
  // keys of the largest size, the start table, the sets, the stack and the
  // key builder. An overflow stops the program.
  static std::size_t minimum_cache_capacity(const nfa::thompson::NFA& nfa, const util::ByteClasses& classes,
                                            bool starts_for_each_pattern);

  // "DFA { config: ..., nfa: ..., stride2: 3, start_map: ..., classes: ...,
  // quitset: ..., cache_capacity: 2097152 }".
  void append_debug(std::string& out) const;
  std::string debug() const;

 private:
  friend class Builder;

  DFA(Config config, nfa::thompson::NFA nfa, std::size_t stride2, dfa::StartByteMap start_map,
      util::ByteClasses classes, util::ByteSet quitset, std::size_t cache_capacity);

  Config config_;
  nfa::thompson::NFA nfa_;
  std::size_t stride2_;
  dfa::StartByteMap start_map_;
  util::ByteClasses classes_;
  util::ByteSet quitset_;
  std::size_t cache_capacity_;
};

// Builds lazy DFAs from NFAs under a configuration.
class Builder {
 public:
  Builder() = default;

  // Merges `config` into the builder's (its set options win).
  Builder& configure(const Config& config) {
    config_ = config_.overwrite(config);
    return *this;
  }

  // The lazy DFA over `nfa` (a shared reference, released on error), or
  // Unsupported for a Unicode word boundary without heuristic support or a
  // quit set covering every non-ASCII byte, or CapacityTooSmall for a
  // capacity below the minimum without the skip switch.
  platform::Result<DFA, BuildError> build_from_nfa(nfa::thompson::NFA nfa) const;

 private:
  Config config_;
};

}  // namespace zk::regex::hybrid
