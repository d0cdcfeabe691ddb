// The Aho-Corasick DFA: every state has a complete row of transitions over
// byte classes, so a search makes one table lookup per byte and never
// follows a failure link. Built from a finished noncontiguous NFA by
// resolving every missing transition through its failure links.
//
// State IDs are premultiplied row offsets (row i has ID i * stride, the
// stride a power of two), so the next state is trans[id + class]. With start
// kind Both every state other than dead, fail and the two starts has two
// rows: an unanchored copy and an anchored copy whose missing transitions
// lead to the dead state; the anchored rows lead only to anchored rows.
//
// Immutable after building; any number of threads may search it at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "literal/aho_corasick/automaton/automaton.h"
#include "literal/aho_corasick/nfa/automaton_base.h"
#include "literal/aho_corasick/nfa/build_error.h"
#include "literal/aho_corasick/nfa/byte_classes.h"
#include "literal/aho_corasick/nfa/noncontiguous.h"
#include "literal/aho_corasick/nfa/special.h"
#include "literal/aho_corasick/prefilter/prefilter.h"

namespace zk::literal::aho_corasick::dfa {

class DFA final : public AutomatonBase<DFA> {
 public:
  // InvalidInputAnchored or InvalidInputUnanchored for a start kind the DFA
  // was not built for.
  Result<StateID> start_state(Anchored anchored) const final {
    if (anchored == Anchored::Yes) {
      if (special_.start_anchored_id == kDeadState) return platform::make_err(MatchError::invalid_input_anchored());
      return special_.start_anchored_id;
    }
    if (special_.start_unanchored_id == kDeadState) return platform::make_err(MatchError::invalid_input_unanchored());
    return special_.start_unanchored_id;
  }
  StateID next_state(Anchored, StateID id, std::uint8_t byte) const final {
    return trans_[id + byte_classes_[byte]];
  }
  std::uint64_t match_len(StateID id) const final { return match_list(id).size(); }
  PatternID match_pattern(StateID id, std::uint64_t index) const final {
    const std::vector<PatternID>& list = match_list(id);
    if (index >= list.size()) fatal_internal_error("match index outside the state's match list");
    return list[index];
  }
  std::uint64_t memory_usage() const final;
  void append_debug(std::string& out) const final;

  std::uint64_t state_len() const { return state_len_; }
  std::uint32_t stride2() const { return stride2_; }
  std::uint32_t alphabet_len() const { return alphabet_len_; }
  const std::vector<StateID>& transitions() const { return trans_; }

 private:
  friend class Builder;

  const std::vector<PatternID>& match_list(StateID id) const {
    const std::uint64_t row = id >> stride2_;
    if (row < 2 || row - 2 >= matches_.size()) fatal_internal_error("state without a match list");
    return matches_[row - 2];
  }

  std::vector<StateID> trans_;
  std::vector<std::vector<PatternID>> matches_;
  std::uint64_t matches_memory_usage_ = 0;
  std::uint64_t state_len_ = 0;
  std::uint32_t alphabet_len_ = 1;
  std::uint32_t stride2_ = 0;
  ByteClasses byte_classes_ = ByteClasses::singletons();
};

// The DFA options: the start kind (Unanchored), byte classes (always on:
// the DFA uses the NFA's classes) and the noncontiguous options for builds
// from patterns.
class Builder {
 public:
  Builder& start_kind(StartKind kind) {
    start_kind_ = kind;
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
  Builder& dense_depth(std::uint64_t depth) {
    noncontiguous_.dense_depth(depth);
    return *this;
  }
  StartKind get_start_kind() const { return start_kind_; }

  // Converts a finished noncontiguous NFA, which is only read.
  BuildResult<DFA> build_from_noncontiguous(const noncontiguous::NFA& nnfa) const;
  // Builds the noncontiguous NFA with the builder's own options, then
  // converts it.
  BuildResult<DFA> build(std::span<const std::string_view> patterns) const;
  BuildResult<DFA> build(const std::vector<std::string>& patterns) const;

 private:
  noncontiguous::Builder noncontiguous_;
  StartKind start_kind_ = StartKind::Unanchored;
  bool byte_classes_ = true;
};

}  // namespace zk::literal::aho_corasick::dfa
