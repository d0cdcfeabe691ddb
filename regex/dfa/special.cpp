// Special-state ranges: `max`, the consistency rules and the debug form.
#include "regex/dfa/special.h"

#include <algorithm>

namespace zk::regex::dfa {

using util::StateID;

// Keeps the eight IDs of a `Special` consistent: it derives `max`, checks the ranges against each
// other and prints them. `max` depends on `quit_id` and the three range ends, so a change to one
// of them leaves it stale until `set_max` or `strip_starts` runs again. An empty range ends at 0
// and so never raises it. `validate` looks at the IDs alone, while `validate_state_len` ties `max`
// to the size of a state table.
void Special::set_max() { max = std::max({quit_id, max_match, max_accel, max_start}); }

void Special::strip_starts() {
  // With quit 1, matches 2-4, accelerated 4-6 and starts 6-9, `max` drops from 9 to 6: state 6
  // stays special through the accelerated range, 7 to 9 become ordinary.
  max = std::max({quit_id, max_match, max_accel});
  min_start = StateID::zero();
  max_start = StateID::zero();
}

std::optional<std::string_view> Special::validate() const {
  const StateID dead = StateID::zero();
  // These six checks make zero at one end imply zero at the other, which is what lets `matches()`,
  // `accels()` and `starts()` test the minimum only.
  if (min_match == dead && max_match != dead) return "min_match is DEAD, but max_match is not";
  if (max_match == dead && min_match != dead) return "max_match is DEAD, but min_match is not";
  if (min_accel == dead && max_accel != dead) return "min_accel is DEAD, but max_accel is not";
  if (max_accel == dead && min_accel != dead) return "max_accel is DEAD, but min_accel is not";
  if (min_start == dead && max_start != dead) return "min_start is DEAD, but max_start is not";
  if (max_start == dead && min_start != dead) return "max_start is DEAD, but min_start is not";
  if (min_match > max_match) return "min_match should not be greater than max_match";
  if (min_accel > max_accel) return "min_accel should not be greater than max_accel";
  if (min_start > max_start) return "min_start should not be greater than max_start";
  // The guard is needed because an empty range has minimum 0, which no `quit_id` is below.
  if (matches() && quit_id >= min_match) return "quit_id should not be greater than min_match";
  if (accels() && quit_id >= min_accel) return "quit_id should not be greater than min_accel";
  if (starts() && quit_id >= min_start) return "quit_id should not be greater than min_start";
  // Only the minimums are compared, so ranges may overlap: matches 2-5 with accelerated 4-7 pass.
  if (matches() && accels() && min_accel < min_match) return "min_match should not be greater than min_accel";
  if (matches() && starts() && min_start < min_match) return "min_match should not be greater than min_start";
  if (accels() && starts() && min_start < min_accel) return "min_accel should not be greater than min_start";
  if (max < quit_id) return "quit_id should not be greater than max";
  if (max < max_match) return "max_match should not be greater than max";
  if (max < max_accel) return "max_accel should not be greater than max";
  if (max < max_start) return "max_start should not be greater than max";
  return std::nullopt;
}

std::optional<std::string_view> Special::validate_state_len(std::size_t state_len, std::size_t stride2) const {
  // The shift turns an ID into a state index. With `stride2` 3 and 10 states, ID 72 is index 9 and
  // passes, while 80 is index 10 and fails.
  if ((max.as_usize() >> stride2) >= state_len) return "max should not be greater than or equal to state length";
  return std::nullopt;
}

void Special::append_debug(std::string& out) const {
  const auto field = [&](std::string_view name, StateID id, bool last = false) {
    out += name;
    out += ": ";
    id.append_debug(out);
    if (!last) out += ", ";
  };
  out += "Special { ";
  field("max", max);
  field("quit_id", quit_id);
  field("min_match", min_match);
  field("max_match", max_match);
  field("min_accel", min_accel);
  field("max_accel", max_accel);
  field("min_start", min_start);
  field("max_start", max_start, true);
  out += " }";
}

std::string Special::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::dfa
