// `Special`: the ID ranges of a DFA's special states.
//
// A built DFA numbers its states so that every state a search must stop
// for sits at the lowest IDs: dead (0), quit, the match states, the
// accelerated states, the start states. One comparison (`id <= max`) then
// tells an ordinary state from a special one, and a range test tells each
// kind apart. A range with no member is (0, 0); the accelerated range may
// overlap the end of the match range and the beginning of the start range.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "regex/util/identifiers.h"

namespace zk::regex::dfa {

struct Special {
  util::StateID max;
  util::StateID quit_id;
  util::StateID min_match;
  util::StateID max_match;
  util::StateID min_accel;
  util::StateID max_accel;
  util::StateID min_start;
  util::StateID max_start;

  // Whether the search loop must look at `id` more closely.
  bool is_special_state(util::StateID id) const { return id <= max; }
  bool is_dead_state(util::StateID id) const { return id == util::StateID::zero(); }
  bool is_quit_state(util::StateID id) const { return !is_dead_state(id) && quit_id == id; }
  bool is_match_state(util::StateID id) const { return !is_dead_state(id) && min_match <= id && id <= max_match; }
  bool is_accel_state(util::StateID id) const { return !is_dead_state(id) && min_accel <= id && id <= max_accel; }
  bool is_start_state(util::StateID id) const { return !is_dead_state(id) && min_start <= id && id <= max_start; }

  // Whether the range has members.
  bool matches() const { return min_match != util::StateID::zero(); }
  bool accels() const { return min_accel != util::StateID::zero(); }
  bool starts() const { return min_start != util::StateID::zero(); }

  // `max` = the largest of `quit_id` and the ranges' ends.
  void set_max();
  // `max` without the start range: start states stop being special, except
  // those that are accelerated.
  void strip_starts();

  // The message of the first broken range rule, or none.
  std::optional<std::string_view> validate() const;
  // "max should not be greater than or equal to state length" when `max`
  // names no state of a DFA of `state_len` states and stride 2^`stride2`.
  std::optional<std::string_view> validate_state_len(std::size_t state_len, std::size_t stride2) const;

  std::string debug() const;
  void append_debug(std::string& out) const;

  bool operator==(const Special&) const = default;
};

}  // namespace zk::regex::dfa
