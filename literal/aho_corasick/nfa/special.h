// The four state IDs by which every Aho-Corasick automaton classifies its
// states with range tests: dead 0, fail 1, match states 2..max_match_id, then
// the two start states; special states are 0..max_special_id.
#pragma once

#include "literal/aho_corasick/automaton/automaton.h"

namespace zk::literal::aho_corasick {

inline constexpr StateID kDeadState = 0;
inline constexpr StateID kFailState = 1;

struct Special {
  // start_anchored_id with a prefilter attached, else max_match_id.
  StateID max_special_id = 0;
  StateID max_match_id = 0;
  StateID start_unanchored_id = 0;
  StateID start_anchored_id = 0;
};

}  // namespace zk::literal::aho_corasick
