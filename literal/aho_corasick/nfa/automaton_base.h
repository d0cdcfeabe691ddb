// What the three Aho-Corasick automata share: the special-state range tests,
// the pattern lengths, the prefilter, and `find` / `find_overlapping` as the
// generic search loops instantiated for the concrete automaton, so that its
// per-byte operations are inlined.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "literal/aho_corasick/automaton/automaton.h"
#include "literal/aho_corasick/automaton/search.h"
#include "literal/aho_corasick/nfa/special.h"
#include "literal/aho_corasick/prefilter/prefilter.h"

namespace zk::literal::aho_corasick {

template <class Derived>
class AutomatonBase : public AcAutomaton {
 public:
  bool is_special(StateID id) const final { return id <= special_.max_special_id; }
  bool is_dead(StateID id) const final { return id == kDeadState; }
  // 1 <= id <= max_match_id, in one unsigned comparison.
  bool is_match(StateID id) const final { return id - 1 < special_.max_match_id; }
  bool is_start(StateID id) const final {
    return id == special_.start_unanchored_id || id == special_.start_anchored_id;
  }
  MatchKind match_kind() const final { return match_kind_; }
  std::uint64_t patterns_len() const final { return pattern_lens_.size(); }
  std::uint64_t pattern_len(PatternID pattern) const final {
    if (pattern >= pattern_lens_.size()) fatal_internal_error("pattern ID without a length");
    return pattern_lens_[pattern];
  }
  std::uint64_t min_pattern_len() const final { return min_pattern_len_; }
  std::uint64_t max_pattern_len() const final { return max_pattern_len_; }
  const Prefilter* prefilter() const final { return prefilter_ ? &*prefilter_ : nullptr; }
  FindResult find(const Input& input) const final {
    return find_fwd(static_cast<const Derived&>(*this), input);
  }
  std::optional<MatchError> find_overlapping(const Input& input,
                                             AcOverlapState& state) const final {
    return find_overlapping_fwd(static_cast<const Derived&>(*this), input, state);
  }

  const Special& special() const { return special_; }
  const std::vector<SmallIndex>& pattern_lens() const { return pattern_lens_; }
  const std::optional<Prefilter>& shared_prefilter() const { return prefilter_; }
  std::string debug() const {
    std::string out;
    append_debug(out);
    return out;
  }

 protected:
  // The bytes of the pattern lengths plus the prefilter's.
  std::uint64_t shared_memory_usage() const {
    return pattern_lens_.size() * sizeof(SmallIndex) +
           (prefilter_ ? prefilter_->memory_usage() : 0);
  }

  MatchKind match_kind_ = MatchKind::Standard;
  std::vector<SmallIndex> pattern_lens_;
  std::optional<Prefilter> prefilter_;
  std::uint64_t min_pattern_len_ = UINT64_MAX;
  std::uint64_t max_pattern_len_ = 0;
  Special special_;
};

}  // namespace zk::literal::aho_corasick
