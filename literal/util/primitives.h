// Identifiers and result types shared by every literal-set searcher: the
// packed searchers, the Aho-Corasick automata and their prefilters.
#pragma once

#include <cstdint>

namespace zk::literal {

// 32-bit identifiers whose largest valid value is 2^31 - 2.
using PatternID = std::uint32_t;
using StateID = std::uint32_t;
using SmallIndex = std::uint32_t;
inline constexpr std::uint32_t kMaxId = 2147483646u;

namespace aho_corasick {

// One literal match: the pattern and the half-open byte range it covers.
struct Match {
  PatternID pattern = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  std::uint64_t len() const { return end - start; }
  bool is_empty() const { return start == end; }
  friend bool operator==(const Match&, const Match&) = default;
};

// Match semantics of an automaton: Standard reports each match as soon as
// its end is seen; the leftmost kinds report non-overlapping leftmost matches.
enum class MatchKind : std::uint8_t { Standard, LeftmostFirst, LeftmostLongest };

// Which start states an automaton supports.
enum class StartKind : std::uint8_t { Both, Unanchored, Anchored };

}  // namespace aho_corasick
}  // namespace zk::literal
