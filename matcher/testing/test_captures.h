// The capture record of the test matchers: one optional range per group,
// group 0 the whole match.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "matcher/match_range.h"

namespace zk::matcher::testing {

class TestCaptures {
 public:
  TestCaptures() = default;
  // A record of `group_count` empty groups.
  explicit TestCaptures(std::size_t group_count) : groups_(group_count) {}

  // The range of group `index`, none when it is no group or took no part.
  std::optional<MatchRange> get(std::size_t index) const {
    return index < groups_.size() ? groups_[index] : std::nullopt;
  }
  std::size_t group_count() const { return groups_.size(); }

  // Empties every group.
  void clear() {
    for (std::optional<MatchRange>& group : groups_) group.reset();
  }
  void set(std::size_t index, std::optional<MatchRange> range) { groups_[index] = range; }

 private:
  std::vector<std::optional<MatchRange>> groups_;
};

}  // namespace zk::matcher::testing
