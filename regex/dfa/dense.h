// `dense::DFA`: a fully determinised automaton, every transition known in
// advance.
//
// The transition table holds one row of `stride` entries per state, the
// stride the smallest power of two not below the alphabet length (the byte
// classes plus the end-of-input unit). State IDs are premultiplied: the
// state at index i has ID i × stride, so a transition is one load at
// ID + class. The special states sit at the lowest IDs in a fixed order
// (dead 0, quit `stride`, match, accelerated, start; see `Special`), so a
// search loop needs one comparison per byte. The start table has six
// entries per group, one per `StartKind`: unanchored, anchored, then one
// anchored group per pattern when asked for. Match states carry slices of
// one shared pattern-ID list.
//
// Built by `dense::Builder` (dense_build.cpp), then immutable: shared by
// every search thread without a cache or a lock. The mutations below are
// for the builder only; each checks its IDs and stops the program on a
// broken one. A DFA loaded from bytes (`from_bytes`, dense_load.cpp) is the
// same type with its tables viewing those bytes in place (see
// word_table.h); it cannot be changed, and the bytes must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "regex/dfa/accel.h"
#include "regex/dfa/dense_config.h"
#include "regex/dfa/deserialize.h"
#include "regex/dfa/flags.h"
#include "regex/dfa/special.h"
#include "regex/dfa/start.h"
#include "regex/dfa/word_table.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/nfa/nfa.h"
#include "regex/util/alphabet.h"
#include "regex/util/identifiers.h"
#include "regex/util/input.h"
#include "regex/util/match_error.h"
#include "regex/util/pattern_set.h"
#include "regex/util/remapper.h"

namespace zk::regex::dfa {

namespace dense {

// Match states by ID, each with its pattern IDs in order.
using PatternMap = std::map<util::StateID, std::vector<util::PatternID>>;

class DFA {
 public:
  using StartResult = platform::Result<util::StateID, util::MatchError>;

  // The state reached from `id` on `byte`.
  util::StateID next_state(util::StateID id, std::uint8_t byte) const {
    return table_[id.as_usize() + classes_.get(byte)];
  }
  // The state reached from `id` at the end of input.
  util::StateID next_eoi_state(util::StateID id) const { return table_[id.as_usize() + eoi_class()]; }

  // The start state of a forward search at `input`'s span start (the byte
  // before it chooses the kind), or Quit on a quit byte, or
  // UnsupportedAnchored when the requested group was not built.
  StartResult start_state_forward(const util::SearchInput& input) const;
  // The start state of a reverse search at `input`'s span end.
  StartResult start_state_reverse(const util::SearchInput& input) const;
  // The forward start state as if the span began at `at`.
  StartResult start_state_forward_at(const util::SearchInput& input, std::size_t at) const;
  // The one unanchored start state shared by all start kinds, if any.
  std::optional<util::StateID> universal_start_unanchored() const { return universal_start_unanchored_; }
  std::optional<util::StateID> universal_start_anchored() const { return universal_start_anchored_; }

  const Special& special() const { return special_; }
  bool is_special_state(util::StateID id) const { return special_.is_special_state(id); }
  bool is_dead_state(util::StateID id) const { return special_.is_dead_state(id); }
  bool is_quit_state(util::StateID id) const { return special_.is_quit_state(id); }
  bool is_match_state(util::StateID id) const { return special_.is_match_state(id); }
  bool is_accel_state(util::StateID id) const { return special_.is_accel_state(id); }
  bool is_start_state(util::StateID id) const { return special_.is_start_state(id); }

  // The `index`-th pattern of match state `id`; pattern 0 when the DFA has
  // one pattern.
  util::PatternID match_pattern(util::StateID id, std::size_t index) const;
  // The number of patterns of match state `id` (not a match state: stop).
  std::size_t match_len(util::StateID id) const;
  // The needles of accelerated state `id`; none outside the accelerated range.
  std::span<const std::uint8_t> accelerator(util::StateID id) const;

  const util::ByteClasses& byte_classes() const { return classes_; }
  std::size_t alphabet_len() const { return classes_.alphabet_len(); }
  std::size_t eoi_class() const { return classes_.alphabet_len() - 1; }
  std::size_t stride2() const { return stride2_; }
  std::size_t stride() const { return std::size_t{1} << stride2_; }
  // The number of states.
  std::size_t state_len() const { return table_.size() >> stride2_; }
  std::size_t pattern_len() const { return pattern_len_; }
  StartSupport start_kind() const { return start_kind_; }
  const StartByteMap& start_map() const { return start_map_; }
  // The start table: group 0 unanchored, group 1 anchored, then per pattern.
  WordSpan<util::StateID> start_table() const { return starts_.view(); }
  // The start table entry at `index`.
  util::StateID start_entry_at(std::size_t index) const { return starts_[index]; }
  // The pattern count of the per-pattern start groups, when built.
  std::optional<std::size_t> start_pattern_len() const { return start_pattern_len_; }
  const util::ByteSet& quitset() const { return quitset_; }
  const Flags& flags() const { return flags_; }
  bool has_empty() const { return flags_.has_empty; }
  bool is_utf8() const { return flags_.is_utf8; }
  bool is_always_start_anchored() const { return flags_.is_always_start_anchored; }
  const std::optional<meta::prefilter::Prefilter>& get_prefilter() const { return pre_; }
  const Accelerators& accelerators() const { return accels_; }
  // The first `alphabet_len` entries of the row of state `id`.
  WordSpan<util::StateID> row(util::StateID id) const { return table_.subspan(id.as_usize(), alphabet_len()); }
  // The whole transition table: `stride` entries per state.
  WordSpan<util::StateID> transitions() const { return table_.view(); }
  // Two words per match state in match-state order: offset and length in
  // `pattern_ids`.
  WordSpan<std::uint32_t> slices() const { return slices_.view(); }
  WordSpan<util::PatternID> pattern_ids() const { return pattern_ids_.view(); }
  // Whether the tables view bytes the DFA was loaded from.
  bool is_borrowed() const { return table_.is_borrowed(); }

  // Adds to `patterns` every pattern with a match in `input`'s span (only
  // the first with an earliest input), stopping once the set is full.
  platform::Result<void, util::MatchError> which_overlapping_matches(const util::SearchInput& input,
                                                                     util::PatternSet& patterns) const;

  // 4 × (transition entries + start entries + slice words + pattern IDs +
  // accelerator words).
  std::size_t memory_usage() const;

  // The debug dump: states with their transitions, the start table, the
  // match states' patterns (several patterns only), the lengths and flags.
  // `alternate` prints premultiplied IDs in place of state indices.
  std::string debug(bool alternate = false) const;
  void append_debug(std::string& out, bool alternate = false) const;

  // ---- Loading ----

  // The DFA serialised at the start of `bytes` (after up to seven NUL
  // bytes, the rest 4-aligned), its tables viewing `bytes` in place, and the
  // number of bytes read including the padding; later bytes are not looked
  // at. Every section is checked to lie inside `bytes`, and then every ID a
  // search can follow is validated, so any input either fails with a
  // `DeserializeError` or gives a DFA safe to search. A loaded DFA has no
  // prefilter.
  static DeserializeResult<std::pair<DFA, std::size_t>> from_bytes(std::span<const std::uint8_t> bytes);
  // `from_bytes` without the validation: the sections are inside `bytes`,
  // but a search of the result may follow invalid IDs (for data known to
  // have been written from a valid DFA).
  static DeserializeResult<std::pair<DFA, std::size_t>> from_bytes_unchecked(std::span<const std::uint8_t> bytes);

  // ---- Construction (the builder, the shuffle, acceleration) ----

  // An initial DFA of two zero rows (dead, quit) and a zero start table.
  static DFA initial(const nfa::thompson::NFA& nfa, util::ByteClasses classes, StartSupport starts,
                     bool starts_for_each_pattern, std::optional<meta::prefilter::Prefilter> pre,
                     util::ByteSet quitset);
  // Writes the transition of `from` on `unit`.
  void set_transition(util::StateID from, util::InputUnit unit, util::StateID to);
  // Writes the start entry of `mode` and `kind`.
  void set_start_state(util::AnchoredMode mode, StartKind kind, util::StateID id);
  // Appends a zero row; its ID.
  util::StateID add_empty_state();
  // Exchanges the rows of two states.
  void swap_states(util::StateID id1, util::StateID id2);
  // Rewrites every transition and start entry through `remap`.
  void remap(const util::StateRemap& remap);
  // Rewrites the row of `id` through `map`.
  template <class Map>
  void remap_state(util::StateID id, const Map& map) {
    for (util::StateID& next : row_mut(id)) next = map(next);
  }
  // Keeps only the first `len` states.
  void truncate_states(std::size_t len);
  // Rebuilds the match states from `map` (ascending IDs); TooManyMatchPatternIDs
  // when the pattern list outgrows the identifier limit.
  platform::Result<void, BuildError> set_pattern_map(const PatternMap& map);
  // The match states as a map.
  PatternMap pattern_map() const;
  Special& special_mut() { return special_; }
  // Renumbers so the special states come first (after determinisation).
  platform::Result<void, BuildError> shuffle(const PatternMap& matches);
  // Gives states that can leave on only 1-3 bytes an accelerator and moves
  // them into one contiguous ID range.
  void accelerate();
  // Sets the universal starts and releases spare capacity.
  void finish();
  // Stops the program unless the special ranges are consistent.
  void check_special() const;

 private:
  DFA() = default;

  std::span<util::StateID> row_mut(util::StateID id) {
    return table_.values_mut().subspan(id.as_usize(), alphabet_len());
  }
  bool is_valid(util::StateID id) const {
    return id.as_usize() < table_.size() && (id.as_usize() & (stride() - 1)) == 0;
  }
  util::StateID to_id(std::size_t index) const { return util::StateID::new_unchecked(index << stride2_); }
  std::size_t to_index(util::StateID id) const { return id.as_usize() >> stride2_; }
  // The checks of `from_bytes` after parsing, in their order.
  platform::Result<void, DeserializeError> validate() const;

  util::ByteClasses classes_;
  std::size_t stride2_ = 0;
  WordTable<util::StateID> table_;

  StartSupport start_kind_ = StartSupport::Both;
  StartByteMap start_map_{util::LookMatcher()};
  WordTable<util::StateID> starts_;
  std::optional<std::size_t> start_pattern_len_;
  std::optional<util::StateID> universal_start_unanchored_;
  std::optional<util::StateID> universal_start_anchored_;

  WordTable<std::uint32_t> slices_;
  WordTable<util::PatternID> pattern_ids_;
  std::size_t pattern_len_ = 0;

  Special special_;
  Accelerators accels_;
  std::optional<meta::prefilter::Prefilter> pre_;
  util::ByteSet quitset_;
  Flags flags_;
};

class Builder {
 public:
  Builder() = default;
  // Replaces the configuration's set options with those of `config`.
  Builder& configure(const Config& config) {
    config_ = config_.overwrite(config);
    return *this;
  }
  // A dense DFA of `nfa`, or why it cannot be built within the configured
  // limits.
  platform::Result<DFA, BuildError> build_from_nfa(const nfa::thompson::NFA& nfa) const;

 private:
  Config config_;
};

}  // namespace dense
}  // namespace zk::regex::dfa
