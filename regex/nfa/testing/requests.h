// Test support: the requests a differential test tries over one haystack,
// the same for every engine so that their answers line up case by case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "regex/util/identifiers.h"
#include "regex/util/input.h"

namespace zk::regex::nfa::testing {

// The spans tried over a haystack of `n` bytes: the whole haystack and an
// exhausted span past it, then every span (`every_span`) or four drawn from
// `random` (a `RandomPatterns` or any source with its `below`), some of
// which may be exhausted.
template <class Random>
std::vector<util::SearchSpan> request_spans(std::size_t n, Random& random, bool every_span) {
  std::vector<util::SearchSpan> spans = {{0, n}, {n + 1, n}};
  if (every_span) {
    for (std::size_t start = 0; start <= n; ++start) {
      for (std::size_t end = start; end <= n; ++end) spans.push_back({start, end});
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      const std::size_t end = random.below(static_cast<std::uint32_t>(n + 1));
      spans.push_back({random.below(static_cast<std::uint32_t>(end + 2)), end});
    }
  }
  return spans;
}

// The anchorings tried for `pattern_count` patterns: unanchored, anchored,
// and anchored on each pattern and on the one past the last.
inline std::vector<util::AnchoredMode> request_modes(std::size_t pattern_count) {
  std::vector<util::AnchoredMode> modes = {util::AnchoredMode::no(), util::AnchoredMode::yes()};
  for (std::size_t p = 0; p <= pattern_count; ++p) {
    modes.push_back(util::AnchoredMode::pattern(util::PatternID::must(p)));
  }
  return modes;
}

}  // namespace zk::regex::nfa::testing
