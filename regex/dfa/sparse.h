// `sparse::DFA`: a fully determinised automaton stored compactly as bytes and
// used in place, loaded from its serialised form.
//
// Each state is a variable-length record in one byte area, and a state's ID
// is its byte offset there (the dead state at 0). A record holds a 16-bit
// header (bit 15: match state; bits 0-14: the number t of transitions), t
// ranges of byte classes with one next ID each (the last for the end of
// input), the pattern IDs of a match state and up to three accelerator
// needles. A transition scans the state's ranges in order; a class in none
// of them leads to the dead state. The special states sit at the lowest
// offsets in the same order as in the dense DFA, so the search loops tell
// them apart with the same range tests of `Special`.
//
// `from_bytes` checks every byte before the DFA views them; afterwards every
// state reached from a start entry lies inside the area, so queries never
// read outside it (a bad offset into an unchecked DFA stops the program
// rather than reading past the bytes). Only the byte class map, the start
// byte map, the special IDs, the quit set and the flags are copied. A loaded
// DFA has no prefilter, and its searches never use the universal start IDs,
// which the format checks only against the identifier limit. Read-only: any
// number of threads may search it; the bytes must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "platform/fatal.h"
#include "platform/result.h"
#include "regex/dfa/dense_config.h"
#include "regex/dfa/deserialize.h"
#include "regex/dfa/flags.h"
#include "regex/dfa/special.h"
#include "regex/dfa/start.h"
#include "regex/util/alphabet.h"
#include "regex/util/identifiers.h"
#include "regex/util/input.h"
#include "regex/util/match_error.h"

namespace zk::regex::dfa::sparse {

// The label at the start of the serialised sparse form.
inline constexpr std::string_view kLabel = "vexmata-dfa-sparse";

class DFA;

// A loaded DFA and the number of bytes its serialised form took.
using LoadResult = platform::Result<std::pair<DFA, std::size_t>, DeserializeError>;

class DFA {
 public:
  using StartResult = platform::Result<util::StateID, util::MatchError>;

  // Checks every part of `bytes` that the DFA uses (the header, the tables,
  // every state record, every transition and start entry) and gives the DFA
  // viewing `bytes` with the number of bytes read; trailing bytes are not
  // looked at. The first failed check gives its `DeserializeError`.
  static LoadResult from_bytes(std::span<const std::uint8_t> bytes);
  // The same, checking only the header and the fixed-size tables, not the
  // state records: for bytes known to come from a trusted writer.
  static LoadResult from_bytes_unchecked(std::span<const std::uint8_t> bytes);

  // The state reached from `id` on `byte`: the next ID of the first of the
  // state's byte ranges holding the byte's class, else the dead state.
  util::StateID next_state(util::StateID id, std::uint8_t byte) const {
    const std::uint8_t* state = record(id);
    const std::size_t len = transition_len(state);
    const std::size_t cls = classes_.get(byte);
    const std::uint8_t* ranges = state + 2;
    for (std::size_t i = 0; i + 1 < len; ++i) {
      if (ranges[2 * i] <= cls && cls <= ranges[2 * i + 1]) return next_at(state, len, i);
    }
    return util::StateID::zero();
  }
  // The state reached from `id` at the end of input: its last transition.
  util::StateID next_eoi_state(util::StateID id) const {
    const std::uint8_t* state = record(id);
    const std::size_t len = transition_len(state);
    return next_at(state, len, len - 1);
  }
  // The needles of accelerated state `id` (1 to 3 bytes); none outside the
  // accelerated range.
  std::span<const std::uint8_t> accelerator(util::StateID id) const;
  // The `index`-th pattern of match state `id` (the search loop asks only
  // for the first); pattern 0 when the DFA has one pattern.
  util::PatternID match_pattern(util::StateID id, std::size_t index) const;

  // The start state of a forward search at `input`'s span start (the byte
  // before it chooses the kind), or Quit on a quit byte, or
  // UnsupportedAnchored when the requested group is not in the table.
  StartResult start_state_forward(const util::SearchInput& input) const;
  // The start state of a reverse search at `input`'s span end.
  StartResult start_state_reverse(const util::SearchInput& input) const;
  // The forward start state as if the span began at `at`.
  StartResult start_state_forward_at(const util::SearchInput& input, std::size_t at) const;
  // Always none for the search loops: the stored universal start IDs are
  // checked only against the identifier limit, so no search may use them
  // (they would matter only with a prefilter, which a loaded DFA lacks).
  std::optional<util::StateID> universal_start_unanchored() const { return std::nullopt; }
  // The universal start IDs as stored, for inspection only.
  std::optional<util::StateID> stored_universal_start_unanchored() const { return universal_start_unanchored_; }
  std::optional<util::StateID> stored_universal_start_anchored() const { return universal_start_anchored_; }

  const Special& special() const { return special_; }
  bool is_special_state(util::StateID id) const { return special_.is_special_state(id); }
  bool is_dead_state(util::StateID id) const { return special_.is_dead_state(id); }
  bool is_quit_state(util::StateID id) const { return special_.is_quit_state(id); }
  bool is_match_state(util::StateID id) const { return special_.is_match_state(id); }
  bool is_accel_state(util::StateID id) const { return special_.is_accel_state(id); }
  bool is_start_state(util::StateID id) const { return special_.is_start_state(id); }

  const util::ByteClasses& byte_classes() const { return classes_; }
  // The number of states.
  std::size_t state_len() const { return state_len_; }
  // The number of patterns of the automaton.
  std::size_t pattern_len() const { return pattern_len_; }
  StartSupport start_kind() const { return start_kind_; }
  const StartByteMap& start_map() const { return start_map_; }
  // The pattern count of the per-pattern start groups, when stored.
  std::optional<std::size_t> start_pattern_len() const { return start_pattern_len_; }
  // The number of start table entries (12, plus 6 per pattern).
  std::size_t start_table_len() const { return starts_.size() / 4; }
  // The start table entry at `index` (below `start_table_len`).
  util::StateID start_entry_at(std::size_t index) const { return load_id(starts_.data() + 4 * index); }
  const util::ByteSet& quitset() const { return quitset_; }
  const Flags& flags() const { return flags_; }
  bool has_empty() const { return flags_.has_empty; }
  bool is_utf8() const { return flags_.is_utf8; }
  bool is_always_start_anchored() const { return flags_.is_always_start_anchored; }
  // The state area viewed in place.
  std::span<const std::uint8_t> state_bytes() const { return states_; }

 private:
  DFA() : start_map_(util::LookMatcher()) {}

  static util::StateID load_id(const std::uint8_t* at) { return util::StateID::new_unchecked(load_u32(at)); }
  static std::size_t transition_len(const std::uint8_t* state) {
    std::uint16_t header;
    std::memcpy(&header, state, sizeof header);
    return header & 0x7FFF;
  }
  static util::StateID next_at(const std::uint8_t* state, std::size_t len, std::size_t index) {
    return load_id(state + 2 + 2 * len + 4 * index);
  }
  // The record of state `id`, its header and transitions inside the area;
  // a record reaching past the area (possible only without validation)
  // stops the program.
  const std::uint8_t* record(util::StateID id) const {
    const std::size_t offset = id.as_usize();
    if (offset + 2 > states_.size()) bad_state(id);
    const std::uint8_t* state = states_.data() + offset;
    const std::size_t len = transition_len(state);
    if (len == 0 || offset + 2 + 6 * len > states_.size()) bad_state(id);
    return state;
  }
  // The offset of the accelerator length byte of state `id`, its pattern
  // count (0 for a non-match state) checked to lie inside the area.
  std::size_t accel_offset(util::StateID id, std::size_t& patterns) const;
  [[noreturn]] static void bad_state(util::StateID id);

  std::span<const std::uint8_t> states_;
  util::ByteClasses classes_;
  std::size_t state_len_ = 0;
  std::size_t pattern_len_ = 0;

  StartSupport start_kind_ = StartSupport::Both;
  StartByteMap start_map_;
  std::span<const std::uint8_t> starts_;
  std::optional<std::size_t> start_pattern_len_;
  std::optional<util::StateID> universal_start_unanchored_;
  std::optional<util::StateID> universal_start_anchored_;

  Special special_;
  util::ByteSet quitset_;
  Flags flags_;
};

}  // namespace zk::regex::dfa::sparse
