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

#include "literal/aho_corasick/automaton/automaton.h"
#include "literal/aho_corasick/nfa/automaton_base.h"
#include "literal/aho_corasick/nfa/build_error.h"
#include "literal/aho_corasick/nfa/byte_classes.h"
#include "literal/aho_corasick/nfa/noncontiguous.h"
#include "literal/aho_corasick/nfa/special.h"
#include "literal/aho_corasick/prefilter/prefilter.h"

namespace zk::literal::aho_corasick::contiguous {

inline constexpr std::uint32_t kKindOne = 254;
inline constexpr std::uint32_t kKindDense = 255;
inline constexpr std::uint32_t kSinglePattern = 1u << 31;

class NFA final : public AutomatonBase<NFA> {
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
  std::uint64_t match_len(StateID id) const final {
    const std::uint32_t word = words_[match_offset(id)];
    return (word & kSinglePattern) != 0 ? 1 : word;
  }
  PatternID match_pattern(StateID id, std::uint64_t index) const final;
  std::uint64_t memory_usage() const final;
  void append_debug(std::string& out) const final;

  const std::vector<std::uint32_t>& words() const { return words_; }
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
  std::uint64_t state_count_ = 0;
  std::uint32_t alphabet_len_ = 1;
  ByteClasses byte_classes_ = ByteClasses::singletons();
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
  Builder& ascii_case_insensitive(bool yes) {
    noncontiguous_.ascii_case_insensitive(yes);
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
