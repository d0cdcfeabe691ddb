// The contiguous Aho-Corasick NFA: the states of a finished noncontiguous NFA
// rewritten into one vector of 32-bit words, so that a state's header,
// failure link, transitions and matches lie next to each other. A state ID is
// the offset of the state's first word.
//
// State layout: a header word (low byte 0..127: sparse with that many
// transitions; 254: one transition, its class in bits 8..15; 255: dense),
// the failure link, then the transitions (sparse: the classes packed four per
// word, the last word padded with its last class, then one target per class;
// one transition: its target; dense: one target per class, FAIL where there
// is none), and in match states a match word: bit 31 set holds the only
// pattern, otherwise a count m >= 2 followed by m pattern IDs. The dead state
// comes first at offset 0 and occupies offset 1, so FAIL (1) is never an ID.
//
// Immutable after building; any number of threads may search it at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "literal/automaton/automaton.h"
#include "literal/nfa/build_error.h"
#include "literal/nfa/byte_classes.h"
#include "literal/nfa/noncontiguous.h"
#include "literal/nfa/special.h"
#include "literal/util/prefilter/prefilter.h"

namespace zk::literal::aho_corasick::contiguous {

inline constexpr std::uint32_t kKindOne = 254;
inline constexpr std::uint32_t kKindDense = 255;
inline constexpr std::uint32_t kSinglePattern = 1u << 31;

class NFA final : public AcAutomaton {
 public:
  Result<StateID> start_state(Anchored anchored) const final {
    return anchored == Anchored::Yes ? special_.start_anchored_id : special_.start_unanchored_id;
  }
  StateID next_state(Anchored anchored, StateID id, std::uint8_t byte) const final {
    const std::uint32_t cls = byte_classes_[byte];
    for (;;) {
      const std::uint32_t* state = words_.data() + id;
      const std::uint32_t kind = state[0] & 0xFF;
      if (kind == kKindDense) {
        const StateID next = state[2 + cls];
        if (next != kFailState) return next;
      } else if (kind == kKindOne) {
        if (((state[0] >> 8) & 0xFF) == cls) return state[2];
      } else {
        const std::uint32_t class_words = (kind + 3) / 4;
        for (std::uint32_t i = 0; i < class_words; ++i) {
          const std::uint32_t word = state[2 + i];
          for (std::uint32_t j = 0; j < 4; ++j) {
            if (((word >> (8 * j)) & 0xFF) == cls) return state[2 + class_words + 4 * i + j];
          }
        }
      }
      if (anchored == Anchored::Yes) return kDeadState;
      id = state[1];
    }
  }
  bool is_special(StateID id) const final { return id <= special_.max_special_id; }
  bool is_dead(StateID id) const final { return id == kDeadState; }
  bool is_match(StateID id) const final { return id - 1 < special_.max_match_id; }
  bool is_start(StateID id) const final {
    return id == special_.start_unanchored_id || id == special_.start_anchored_id;
  }
  MatchKind match_kind() const final { return match_kind_; }
  std::uint64_t match_len(StateID id) const final {
    const std::uint32_t word = words_[match_offset(id)];
    return (word & kSinglePattern) != 0 ? 1 : word;
  }
  PatternID match_pattern(StateID id, std::uint64_t index) const final;
  std::uint64_t patterns_len() const final { return pattern_lens_.size(); }
  std::uint64_t pattern_len(PatternID pattern) const final { return pattern_lens_.at(pattern); }
  std::uint64_t min_pattern_len() const final { return min_pattern_len_; }
  std::uint64_t max_pattern_len() const final { return max_pattern_len_; }
  std::uint64_t memory_usage() const final;
  const Prefilter* prefilter() const final { return prefilter_ ? &*prefilter_ : nullptr; }
  FindResult find(const Input& input) const final;
  std::optional<MatchError> find_overlapping(const Input& input,
                                             AcOverlapState& state) const final;
  void fmt_debug(std::string& out) const final;
  std::string debug() const {
    std::string out;
    fmt_debug(out);
    return out;
  }

  const std::vector<std::uint32_t>& words() const { return words_; }
  const Special& special() const { return special_; }
  std::uint32_t alphabet_len() const { return alphabet_len_; }

 private:
  friend class Builder;

  // The number of transition words (class and target words) of a state.
  std::uint32_t transition_words(StateID id) const {
    const std::uint32_t kind = words_[id] & 0xFF;
    if (kind == kKindDense) return alphabet_len_;
    if (kind == kKindOne) return 1;
    return kind + (kind + 3) / 4;
  }
  std::uint32_t match_offset(StateID id) const { return id + 2 + transition_words(id); }
  // The number of words of the state at `id`.
  std::uint64_t state_words(StateID id) const;

  std::vector<std::uint32_t> words_;
  std::vector<SmallIndex> pattern_lens_;
  std::uint64_t state_count_ = 0;
  std::optional<Prefilter> prefilter_;
  MatchKind match_kind_ = MatchKind::Standard;
  std::uint32_t alphabet_len_ = 1;
  ByteClasses byte_classes_ = ByteClasses::singletons();
  std::uint64_t min_pattern_len_ = UINT64_MAX;
  std::uint64_t max_pattern_len_ = 0;
  Special special_;
};

// The conversion options: states below `dense_depth` (2) get dense rows;
// byte classes (on) or one class per byte. The noncontiguous options are
// kept for builds from patterns.
class Builder {
 public:
  Builder& dense_depth(std::uint64_t depth) {
    dense_depth_ = depth;
    return *this;
  }
  Builder& byte_classes(bool yes) {
    byte_classes_ = yes;
    return *this;
  }
  Builder& match_kind(MatchKind kind) {
    noncontiguous_.match_kind(kind);
    return *this;
  }
  Builder& prefilter(bool yes) {
    noncontiguous_.prefilter(yes);
    return *this;
  }
  const noncontiguous::Builder& noncontiguous_options() const { return noncontiguous_; }

  // Converts a finished noncontiguous NFA, which is only read.
  BuildResult<NFA> build_from_noncontiguous(const noncontiguous::NFA& nnfa) const;

 private:
  noncontiguous::Builder noncontiguous_;
  std::uint64_t dense_depth_ = 2;
  bool byte_classes_ = true;
};

}  // namespace zk::literal::aho_corasick::contiguous
