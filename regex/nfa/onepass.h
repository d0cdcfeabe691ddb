// The one-pass DFA: capture groups in a single forward scan, for regexes in
// which at every position at most one path through the NFA can go on.
//
// Each DFA state stands for one NFA state that a byte transition leads to (or
// a start state). Building follows the epsilon closure of each such state in
// priority order and folds the assertions and capture-slot writes met on the
// way into the 64-bit word of the byte transition that ends the path; two
// paths that would give one byte class different words make the NFA
// ambiguous, and the build is refused. A search then reads one word per
// haystack byte, checks its assertions, records its slot writes in the cache
// and follows it; a state whose closure reaches a match state records a match
// attempt, and under leftmost-first a transition less preferred than that
// match (its match-wins bit) ends the search there.
//
// Guarantees: anchored searches only (an unanchored one only when the NFA is
// anchored at its start anyway); time linear in the span; no allocation in
// the search. The DFA is immutable after `Builder::build` and shared by all
// threads; each search needs exclusive use of one `onepass::Cache`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "regex/nfa/nfa.h"
#include "regex/syntax/hir/hir.h"
#include "regex/util/alphabet.h"
#include "regex/util/captures.h"
#include "regex/util/identifiers.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"
#include "regex/util/remapper.h"

namespace zk::regex::nfa::onepass {

class Builder;
class BuildState;
class DFA;
struct RowRenumbering;

// The options of a one-pass DFA, each unset until given.
class Config {
 public:
  // The match semantics; default leftmost-first.
  Config& set_match_kind(util::MatchKind kind) {
    match_kind_ = kind;
    return *this;
  }
  // Whether to build one start state per pattern (for `Pattern(p)`
  // searches); default off.
  Config& set_starts_for_each_pattern(bool yes) {
    starts_for_each_pattern_ = yes;
    return *this;
  }
  // Whether to use the NFA's byte classes; off gives 256 singleton
  // classes. Default on.
  Config& set_byte_classes(bool yes) {
    byte_classes_ = yes;
    return *this;
  }
  // The largest number of bytes the tables may use; none means no limit
  // (the default).
  Config& set_size_limit(std::optional<std::size_t> limit) {
    size_limit_ = limit;
    return *this;
  }

  util::MatchKind get_match_kind() const { return match_kind_.value_or(util::MatchKind::LeftmostFirst); }
  bool get_starts_for_each_pattern() const { return starts_for_each_pattern_.value_or(false); }
  bool get_byte_classes() const { return byte_classes_.value_or(true); }
  std::optional<std::size_t> get_size_limit() const { return size_limit_.value_or(std::nullopt); }

  // "Config { match_kind: Some(LeftmostFirst), starts_for_each_pattern: None,
  // byte_classes: None, size_limit: None }".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  std::optional<util::MatchKind> match_kind_;
  std::optional<bool> starts_for_each_pattern_;
  std::optional<bool> byte_classes_;
  std::optional<std::optional<std::size_t>> size_limit_;
};

// Why a build was refused, in the order the build checks them. None has a
// display text of its own: the meta regex takes each as "no one-pass DFA".
struct BuildError {
  enum class Kind : std::uint8_t { StateLimitExceeded, PatternLimitExceeded, LookUnsupported, SizeLimitExceeded, Ambiguous };

  Kind kind = Kind::Ambiguous;
  // StateLimitExceeded, PatternLimitExceeded, SizeLimitExceeded.
  std::size_t limit = 0;
  // LookUnsupported: the first unsupported kind the NFA uses.
  syntax::hir::Look look = syntax::hir::Look::Start;
  // Ambiguous: why the NFA is not one-pass.
  const char* reason = "";

  // "Ambiguous { reason: \"conflicting transition\" }", "StateLimitExceeded {
  // limit: 2097152 }", "LookUnsupported { look: WordStartAscii }".
  std::string debug() const;
  void append_debug(std::string& out) const;
};

// The epsilon part of a transition word (bits 0-41): the assertions to check
// (bits 0-9, the first ten `Look` kinds) and the explicit slots to set
// (bit 10 + i for explicit slot i) before the transition's byte.
struct Epsilons {
  static constexpr std::uint64_t kLookMask = 0x3FF;
  static constexpr unsigned kSlotShift = 10;
  static constexpr std::uint64_t kSlotMask = std::uint64_t{0xFFFFFFFF} << kSlotShift;
  static constexpr std::uint64_t kMask = kLookMask | kSlotMask;

  std::uint64_t bits = 0;

  constexpr bool is_empty() const { return bits == 0; }
  constexpr std::uint32_t looks() const { return static_cast<std::uint32_t>(bits & kLookMask); }
  constexpr std::uint32_t slots() const { return static_cast<std::uint32_t>((bits & kSlotMask) >> kSlotShift); }
  constexpr Epsilons with_look(syntax::hir::Look look) const {
    return Epsilons{bits | static_cast<std::uint64_t>(look)};
  }
  constexpr Epsilons with_slot(std::size_t explicit_slot) const {
    return Epsilons{bits | (std::uint64_t{1} << (kSlotShift + explicit_slot))};
  }
  // "N/A", "S-0-3", "S-1/^b" or "^b".
  void append_debug(std::string& out) const;
};

// One transition word: epsilons, match-wins flag (bit 42) and next state
// (bits 43-63; 0, the dead state, means no transition).
struct Transition {
  static constexpr unsigned kMatchWinsBit = 42;
  static constexpr unsigned kStateShift = 43;
  static constexpr std::uint64_t kStateLimit = std::uint64_t{1} << (64 - kStateShift);

  std::uint64_t bits = 0;

  static constexpr Transition make(util::StateID next, bool match_wins, Epsilons epsilons) {
    return Transition{(std::uint64_t{next.as_u32()} << kStateShift) |
                      (std::uint64_t{match_wins} << kMatchWinsBit) | epsilons.bits};
  }
  constexpr util::StateID state_id() const { return util::StateID::new_unchecked(bits >> kStateShift); }
  constexpr bool match_wins() const { return (bits >> kMatchWinsBit) & 1; }
  constexpr Epsilons epsilons() const { return Epsilons{bits & Epsilons::kMask}; }
};

// The pattern-epsilons word of a state: epsilons on the path to an NFA match
// state (bits 0-41) and that match's pattern (bits 42-63; all ones for a
// state that is not a match state).
struct PatternEpsilons {
  static constexpr unsigned kPatternShift = 42;
  static constexpr std::uint64_t kNoPattern = 0x3FFFFF;
  static constexpr std::uint64_t kEmpty = 0xFFFFFC0000000000;

  std::uint64_t bits = kEmpty;

  static constexpr PatternEpsilons make(util::PatternID pid, Epsilons epsilons) {
    return PatternEpsilons{(std::uint64_t{pid.as_u32()} << kPatternShift) | epsilons.bits};
  }
  constexpr bool is_empty() const { return bits == kEmpty; }
  constexpr std::optional<util::PatternID> pattern() const {
    const std::uint64_t pid = bits >> kPatternShift;
    if (pid == kNoPattern) return std::nullopt;
    return util::PatternID::new_unchecked(pid);
  }
  constexpr Epsilons epsilons() const { return Epsilons{bits & Epsilons::kMask}; }
  // "N/A", "0", "0/S-1" or "S-1".
  void append_debug(std::string& out) const;
};

// The per-search scratch: one slot per explicit capture slot of the NFA, and
// how many of them the current search uses. Owned by one thread at a time;
// each search resets what it uses.
class Cache {
 public:
  // A cache for searches of `dfa`.
  explicit Cache(const DFA& dfa);
  // Empty; `reset` sizes it.
  Cache() = default;
  // Sizes the explicit slots for `dfa`, all empty.
  void reset(const DFA& dfa);
  std::size_t memory_usage() const { return explicit_slots_.capacity() * sizeof(util::Slot); }

  // All explicit slots, and the number the current search uses.
  std::span<const util::Slot> explicit_slots() const { return explicit_slots_; }
  std::size_t explicit_slot_len() const { return explicit_slot_len_; }

 private:
  friend class DFA;

  std::vector<util::Slot> explicit_slots_;
  std::size_t explicit_slot_len_ = 0;
};

class DFA {
 public:
  // The smallest match state ID when there is no match state.
  static constexpr std::uint32_t kNoMatchState = 0x7FFFFFFE;

  const Config& config() const { return config_; }
  const thompson::NFA& nfa() const { return nfa_; }
  const util::ByteClasses& byte_classes() const { return classes_; }
  std::size_t pattern_len() const { return nfa_.pattern_len(); }
  // Every byte class; no end-of-input class.
  std::size_t alphabet_len() const { return alphabet_len_; }
  std::size_t stride2() const { return stride2_; }
  std::size_t stride() const { return std::size_t{1} << stride2_; }
  std::size_t state_len() const { return table_.size() >> stride2_; }
  // Whether states at or above this ID are the match states.
  util::StateID min_match_id() const { return util::StateID::new_unchecked(min_match_id_); }
  // The transition of `state` on byte class `byte_class`.
  Transition transition(util::StateID state, std::size_t byte_class) const {
    return Transition{table_[(state.as_usize() << stride2_) + byte_class]};
  }
  PatternEpsilons pattern_epsilons(util::StateID state) const {
    return PatternEpsilons{table_[(state.as_usize() << stride2_) + alphabet_len_]};
  }
  // Entry 0: the start of all patterns; entry 1 + p: pattern p's start
  // (with per-pattern starts only).
  std::span<const util::StateID> starts() const { return starts_; }

  // A cache for searches of this DFA.
  Cache create_cache() const { return Cache(*this); }
  // Resizes `cache` for this DFA.
  void reset_cache(Cache& cache) const { cache.reset(*this); }

  // The anchored match of `input` with its captures in `slots` (two per
  // group, implicit groups first, as the NFA's group info numbers them; as
  // many as the list holds); slots the match did not set are empty, those
  // of other patterns included. Fails only with unsupported-anchored: for an unanchored
  // request when the NFA is not anchored at its start, and for `Pattern(p)`
  // without per-pattern starts. For an NFA in UTF-8 mode that can match the
  // empty string, `slots` must hold the implicit slots of every pattern; an
  // empty match inside a UTF-8 encoded character is then no match.
  platform::Result<std::optional<util::PatternID>, util::MatchError> find_slots(Cache& cache,
                                                                                const util::SearchInput& input,
                                                                                std::span<util::Slot> slots) const;

  // Rewrites the next state of every transition and every start entry
  // through `map`; the builder's last renumbering.
  void remap_transitions(const util::StateRemap& map);

  // 8 bytes per transition-table entry plus 4 per start entry.
  std::size_t memory_usage() const { return table_.size() * sizeof(std::uint64_t) + starts_.size() * sizeof(util::StateID); }

  // "onepass::DFA(", one line per state, the start entries, the state and
  // pattern counts, ")".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  friend class BuildState;
  friend struct RowRenumbering;

  DFA(Config config, thompson::NFA nfa) : config_(std::move(config)), nfa_(std::move(nfa)) {}

  // What the match attempts of one search have recorded.
  struct Attempts {
    std::optional<util::PatternID> found;
    // The explicit slots the search uses, as a mask.
    std::uint32_t used = 0;
    // The explicit slots in which the caller's list may differ from the
    // cache: written in the cache since the last recorded match, or set by
    // that match's own pattern-epsilons. Only these are copied at the next
    // match, which then leaves both lists alike everywhere else.
    std::uint32_t stale = 0;
  };
  // Tries a match in match state `state` at `at`; true when it holds.
  bool try_match(const Cache& cache, const util::SearchInput& input, util::StateID state, std::size_t at,
                 std::span<util::Slot> slots, Attempts& attempts) const;
  // Whether every assertion of `looks` (bits of `Look` kinds) holds at `at`.
  bool looks_hold(std::uint32_t looks, std::span<const std::uint8_t> haystack, std::size_t at) const;

  Config config_;
  thompson::NFA nfa_;
  util::ByteClasses classes_;
  std::size_t alphabet_len_ = 0;
  std::size_t stride2_ = 0;
  // Row s holds entries s × stride to (s + 1) × stride − 1: one transition
  // per class, then the pattern-epsilons word, then unused zeros.
  std::vector<std::uint64_t> table_;
  std::vector<util::StateID> starts_;
  std::uint32_t min_match_id_ = kNoMatchState;
  std::size_t first_explicit_slot_ = 0;
};

class Builder {
 public:
  // The one-pass DFA of `nfa`, or why it cannot be built: an assertion kind
  // it cannot check, too many patterns, states or bytes, more than 16
  // explicit groups, or an NFA in which two paths can go on at once.
  static platform::Result<DFA, BuildError> build(const Config& config, const thompson::NFA& nfa);
};

}  // namespace zk::regex::nfa::onepass
