// The noncontiguous Aho-Corasick NFA: a trie of the patterns with a failure
// link and a match list per state, the first automaton built from a pattern
// list and the source of the contiguous NFA and the DFA.
//
// Transitions live in sorted linked lists in one shared vector (cheap to edit
// while building); states near the root also get a dense row indexed by byte
// class, so the hot states answer in one lookup. The failure links follow
// the match kind: Standard keeps every suffix match reachable, while the
// leftmost kinds cut the failure path of every match state (and of the
// states below it) to the dead state, so that after a match the search never
// falls back to a match that starts later; LeftmostFirst also drops patterns
// that have an earlier pattern as a proper prefix.
//
// States are numbered dead (0), fail (1), match states, the unanchored start,
// the anchored start, then the rest, so range tests classify them. The NFA is
// immutable after `Builder::build` and may be searched by any number of
// threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "literal/aho_corasick/automaton/automaton.h"
#include "literal/aho_corasick/nfa/automaton_base.h"
#include "literal/aho_corasick/nfa/build_error.h"
#include "literal/aho_corasick/nfa/byte_classes.h"
#include "literal/aho_corasick/nfa/special.h"
#include "literal/aho_corasick/prefilter/prefilter.h"

namespace zk::literal::aho_corasick::noncontiguous {

struct State {
  // First entry in the NFA's `sparse` vector; 0 = no transition.
  std::uint32_t sparse = 0;
  // First entry of the dense row in `dense`; 0 = no dense row.
  std::uint32_t dense = 0;
  // First entry of the match list in `matches`; 0 = not a match state.
  std::uint32_t matches = 0;
  StateID fail = 0;
  SmallIndex depth = 0;
};

// One trie edge; packed, since there is one per edge.
struct __attribute__((packed)) Transition {
  std::uint8_t byte = 0;
  StateID next = 0;
  // Next entry of the same list; 0 ends it.
  std::uint32_t link = 0;
};
static_assert(sizeof(Transition) == 9);

struct MatchEntry {
  PatternID pid = 0;
  std::uint32_t link = 0;
};

class NFA final : public AutomatonBase<NFA> {
 public:
  // The explicit transition of `id` on `byte`, or FAIL.
  StateID follow_transition(StateID id, std::uint8_t byte) const {
    const State& s = states_[id];
    if (s.dense != 0) return dense_[s.dense + byte_classes_[byte]];
    std::uint32_t link = s.sparse;
    while (link != 0 && sparse_[link].byte < byte) link = sparse_[link].link;
    if (link != 0 && sparse_[link].byte == byte) return sparse_[link].next;
    return kFailState;
  }

  Result<StateID> start_state(Anchored anchored) const final {
    return anchored == Anchored::Yes ? special_.start_anchored_id : special_.start_unanchored_id;
  }
  StateID next_state(Anchored anchored, StateID id, std::uint8_t byte) const final {
    for (;;) {
      const StateID next = follow_transition(id, byte);
      if (next != kFailState) return next;
      if (anchored == Anchored::Yes) return kDeadState;
      id = states_[id].fail;
    }
  }
  std::uint64_t match_len(StateID id) const final;
  PatternID match_pattern(StateID id, std::uint64_t index) const final;
  std::uint64_t memory_usage() const final;
  void append_debug(std::string& out) const final;

  // Read access for the conversions.
  std::uint64_t states_len() const { return states_.size(); }
  const State& state(StateID id) const { return states_[id]; }
  // The entries of one transition list, in byte order.
  template <class F>
  void for_each_transition(StateID id, F&& f) const {
    for (std::uint32_t link = states_[id].sparse; link != 0; link = sparse_[link].link) {
      const Transition t = sparse_[link];
      f(t.byte, t.next);
    }
  }
  // The pattern IDs of one match list, in order.
  template <class F>
  void for_each_match(StateID id, F&& f) const {
    for (std::uint32_t link = states_[id].matches; link != 0; link = matches_[link].link) {
      f(matches_[link].pid);
    }
  }
  const ByteClasses& byte_classes() const { return byte_classes_; }

 private:
  friend class Compiler;

  std::vector<State> states_;
  std::vector<Transition> sparse_;
  std::vector<StateID> dense_;
  std::vector<MatchEntry> matches_;
  ByteClasses byte_classes_ = ByteClasses::singletons();
};

// The build options: match kind (Standard), prefilter (on), the depth
// below which states get a dense row (3) and ASCII case insensitivity (off).
class Builder {
 public:
  Builder& match_kind(MatchKind kind) {
    match_kind_ = kind;
    return *this;
  }
  Builder& prefilter(bool yes) {
    prefilter_ = yes;
    return *this;
  }
  Builder& dense_depth(std::uint64_t depth) {
    dense_depth_ = depth;
    return *this;
  }
  // Every ASCII letter of every pattern also matches its other case: the
  // trie gives both cases of a letter the same edge target, so a pattern
  // matches the same texts as the sequence of its letters' case pairs. The
  // prefilter is not built then (its bytes would be one case only).
  Builder& ascii_case_insensitive(bool yes) {
    ascii_case_insensitive_ = yes;
    return *this;
  }
  MatchKind get_match_kind() const { return match_kind_; }
  bool get_prefilter() const { return prefilter_; }
  std::uint64_t get_dense_depth() const { return dense_depth_; }
  bool get_ascii_case_insensitive() const { return ascii_case_insensitive_; }

  // Compiles the patterns; pattern i gets PatternID i.
  BuildResult<NFA> build(std::span<const std::string_view> patterns) const;
  BuildResult<NFA> build(const std::vector<std::string>& patterns) const;

 private:
  MatchKind match_kind_ = MatchKind::Standard;
  bool prefilter_ = true;
  std::uint64_t dense_depth_ = 3;
  bool ascii_case_insensitive_ = false;
};

}  // namespace zk::literal::aho_corasick::noncontiguous
