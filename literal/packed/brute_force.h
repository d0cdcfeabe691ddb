// A brute-force leftmost search over a literal list: the reference the packed
// searcher's tests and fuzz target compare against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "literal/packed/pattern.h"
#include "literal/util/primitives.h"

namespace zk::literal::packed {

// Precomputes, for every haystack position, the patterns occurring there in
// match-priority order; a search then takes the first position of the span
// with an occurrence that ends inside the span.
class BruteForce {
 public:
  BruteForce(const std::vector<std::string>& patterns, MatchKind kind, std::string_view haystack)
      : at_(haystack.size() + 1) {
    std::vector<PatternID> order(patterns.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<PatternID>(i);
    if (kind == MatchKind::LeftmostLongest) {
      std::stable_sort(order.begin(), order.end(), [&](PatternID a, PatternID b) {
        return patterns[a].size() > patterns[b].size();
      });
    }
    for (std::size_t pos = 0; pos < haystack.size(); ++pos) {
      for (PatternID id : order) {
        if (haystack.substr(pos).starts_with(patterns[id])) at_[pos].push_back(id);
      }
    }
    for (PatternID id = 0; id < patterns.size(); ++id) lengths_.push_back(patterns[id].size());
  }

  std::optional<util::Match> find(std::size_t start, std::size_t end) const {
    for (std::size_t pos = start; pos < end; ++pos) {
      for (PatternID id : at_[pos]) {
        if (pos + lengths_[id] <= end) return util::Match{id, pos, pos + lengths_[id]};
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<std::vector<PatternID>> at_;
  std::vector<std::size_t> lengths_;
};

}  // namespace zk::literal::packed
