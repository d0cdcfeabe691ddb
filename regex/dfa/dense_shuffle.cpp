// The two renumberings of a built dense DFA.
//
// The shuffle moves the match states to the IDs right after quit and the
// start states right after them; acceleration then finds the states that
// can leave only on one to three bytes and moves them so that they form one
// contiguous range: the last match states, then the accelerated states that
// are neither match nor start states, then the first start states (the
// start range shifts right by the number of the middle group). Both record
// their swaps in one `Remapper` and rewrite every transition once at the end.
#include <algorithm>
#include <map>
#include <set>

#include "platform/fatal.h"
#include "regex/dfa/dense.h"

namespace zk::regex::dfa::dense {

using util::StateID;

namespace {

StateID id_at(std::size_t value) { return StateID::new_unchecked(value); }

}  // namespace

platform::Result<void, BuildError> DFA::shuffle(const PatternMap& matches) {
  const std::size_t stride = this->stride();
  special_.quit_id = id_at(stride);
  if (state_len() <= 2) {
    special_.set_max();
    return {};
  }
  std::set<StateID> starts;
  for (StateID id : starts_) {
    if (id == StateID::zero()) continue;
    if (matches.contains(id)) {
      platform::fatal_internal_error(id.debug() + " is both a start and a match state, which is not allowed");
    }
    starts.insert(id);
  }

  util::Remapper<DFA> remapper(*this, static_cast<unsigned>(stride2_));
  PatternMap new_matches;
  if (matches.empty()) {
    special_.min_match = StateID::zero();
    special_.max_match = StateID::zero();
  } else {
    std::size_t next = 2 * stride;
    special_.min_match = id_at(next);
    for (const auto& [id, pids] : matches) {
      remapper.swap(*this, id_at(next), id);
      new_matches[id_at(next)] = pids;
      // The start state displaced from `next` now lives at `id`.
      if (starts.erase(id_at(next)) != 0) starts.insert(id);
      next += stride;
    }
    special_.max_match = id_at(std::max(special_.min_match.as_usize(), next - stride));
  }

  std::size_t next = special_.matches() ? special_.max_match.as_usize() + stride : 2 * stride;
  special_.min_start = id_at(next);
  for (StateID id : starts) {
    remapper.swap(*this, id_at(next), id);
    next += stride;
  }
  special_.max_start = id_at(std::max(special_.min_start.as_usize(), next - stride));

  remapper.remap(*this);
  platform::Result<void, BuildError> patterns = set_pattern_map(new_matches);
  if (!patterns.ok()) return patterns;
  special_.set_max();
  check_special();
  return {};
}

void DFA::accelerate() {
  if (state_len() <= 2) return;
  const std::size_t stride = this->stride();

  // The member bytes of every byte class, once.
  std::vector<std::vector<std::uint8_t>> members(alphabet_len() - 1);
  for (unsigned b = 0; b < 256; ++b) members[classes_.get(static_cast<std::uint8_t>(b))].push_back(static_cast<std::uint8_t>(b));

  std::map<StateID, std::vector<std::uint8_t>> accels;
  std::size_t match_count = 0, start_count = 0, normal_count = 0;
  for (std::size_t index = 0; index < state_len(); ++index) {
    const StateID id = to_id(index);
    std::vector<std::uint8_t> needles;
    bool too_many = false;
    const WordSpan<StateID> transitions = row(id);
    for (std::size_t c = 0; c + 1 < alphabet_len() && !too_many; ++c) {
      if (transitions[c] == id) continue;
      for (std::uint8_t byte : members[c]) {
        if (needles.size() == 3) {
          too_many = true;
          break;
        }
        needles.push_back(byte);
      }
    }
    if (too_many || needles.empty()) continue;
    if (std::find(needles.begin(), needles.end(), std::uint8_t{' '}) != needles.end()) continue;
    if (index < 2) platform::fatal_internal_error("the dead or the quit state cannot be accelerated");
    if (is_match_state(id)) {
      ++match_count;
    } else if (is_start_state(id)) {
      ++start_count;
    } else {
      ++normal_count;
    }
    accels.emplace(id, std::move(needles));
  }
  if (accels.empty()) return;

  util::Remapper<DFA> remapper(*this, static_cast<unsigned>(stride2_));
  PatternMap matches = pattern_map();
  special_.min_accel = StateID::max();
  special_.max_accel = StateID::zero();
  const auto record = [&](std::size_t id) {
    special_.min_accel = std::min(special_.min_accel, id_at(id));
    special_.max_accel = std::max(special_.max_accel, id_at(id));
  };
  const auto take = [&](std::size_t id) -> std::optional<std::vector<std::uint8_t>> {
    auto it = accels.find(id_at(id));
    if (it == accels.end()) return std::nullopt;
    std::vector<std::uint8_t> needles = std::move(it->second);
    accels.erase(it);
    return needles;
  };
  const auto accelerable = [&](std::size_t id) { return accels.contains(id_at(id)); };

  // The accelerated match states become the last match states.
  if (match_count > 0) {
    std::size_t next = special_.max_match.as_usize();
    for (std::size_t cur = next; cur >= special_.min_match.as_usize(); cur -= stride) {
      if (!accelerable(cur)) continue;
      std::vector<std::uint8_t> needles = *take(cur);
      if (cur != next) {
        remapper.swap(*this, id_at(cur), id_at(next));
        std::swap(matches[id_at(cur)], matches[id_at(next)]);
      }
      accels.emplace(id_at(next), std::move(needles));
      record(next);
      next -= stride;
    }
  }

  // Accelerated normal states go before the start states, which shift right.
  if (normal_count > 0) {
    std::size_t next_start = special_.min_start.as_usize();
    std::size_t next_norm = special_.max_start.as_usize() + stride;
    std::size_t cur = (state_len() - 1) << stride2_;
    while (cur >= next_norm) {
      if (!accelerable(cur)) {
        cur -= stride;
        continue;
      }
      remapper.swap(*this, id_at(next_start), id_at(cur));
      remapper.swap(*this, id_at(next_norm), id_at(cur));
      std::optional<std::vector<std::uint8_t>> moved = take(cur);
      std::optional<std::vector<std::uint8_t>> norm = take(next_norm);
      std::optional<std::vector<std::uint8_t>> start = take(next_start);
      if (norm) accels.emplace(id_at(cur), std::move(*norm));
      if (start) accels.emplace(id_at(next_norm), std::move(*start));
      accels.emplace(id_at(next_start), std::move(*moved));
      record(next_start);
      special_.min_start = id_at(special_.min_start.as_usize() + stride);
      special_.max_start = id_at(special_.max_start.as_usize() + stride);
      next_start += stride;
      next_norm += stride;
    }
  }

  // The accelerated start states become the first start states.
  if (start_count > 0) {
    std::size_t next = special_.min_start.as_usize();
    for (std::size_t cur = next; cur <= special_.max_start.as_usize(); cur += stride) {
      if (!accelerable(cur)) continue;
      std::vector<std::uint8_t> needles = *take(cur);
      remapper.swap(*this, id_at(cur), id_at(next));
      accels.emplace(id_at(next), std::move(needles));
      record(next);
      next += stride;
    }
  }

  remapper.remap(*this);
  if (!set_pattern_map(matches).ok()) platform::fatal_internal_error("accelerated match states exceed the pattern ID limit");
  special_.set_max();
  check_special();
  const std::size_t found = match_count + start_count + normal_count;
  if ((special_.max_accel.as_usize() - special_.min_accel.as_usize()) / stride + 1 != found) {
    platform::fatal_internal_error("mismatch with expected number of accelerated states");
  }
  for (std::size_t id = special_.min_accel.as_usize(); id <= special_.max_accel.as_usize(); id += stride) {
    auto it = accels.find(id_at(id));
    if (it == accels.end()) platform::fatal_internal_error("mismatch with expected number of accelerated states");
    accels_.add(it->second);
  }
}

}  // namespace zk::regex::dfa::dense
