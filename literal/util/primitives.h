// Identifiers and result types shared by every literal-set searcher: the
// packed searchers, the Aho-Corasick automata and their prefilters. The
// Aho-Corasick folders name the result types as their own (`aho_corasick::Match`).
#pragma once

#include <cstdint>
#include <string_view>

namespace zk::literal::util {

// 32-bit identifiers whose largest valid value is 2^31 - 2.
using PatternID = std::uint32_t;
using StateID = std::uint32_t;
using SmallIndex = std::uint32_t;
inline constexpr std::uint32_t kMaxId = 2147483646u;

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

// The debug name of a match kind: "Standard", "LeftmostFirst", "LeftmostLongest".
inline std::string_view match_kind_name(MatchKind kind) {
  switch (kind) {
    case MatchKind::Standard: return "Standard";
    case MatchKind::LeftmostFirst: return "LeftmostFirst";
    case MatchKind::LeftmostLongest: return "LeftmostLongest";
  }
  return "?";
}

// Which start states an automaton supports.
enum class StartKind : std::uint8_t { Both, Unanchored, Anchored };

// What an Aho-Corasick prefilter found in a span: nothing (no match can start
// there), a certain match, or an offset at or after the span start from which
// the automaton should continue.
struct ScanCandidate {
  enum class Kind : std::uint8_t { None, Match, PossibleStartOfMatch };

  Kind kind = Kind::None;
  Match match;               // Kind::Match only
  std::uint64_t start = 0;   // Kind::PossibleStartOfMatch only

  static ScanCandidate none() { return {}; }
  static ScanCandidate full_match(Match m) { return {Kind::Match, m, 0}; }
  static ScanCandidate possible_start(std::uint64_t at) {
    return {Kind::PossibleStartOfMatch, {}, at};
  }

  bool is_none() const { return kind == Kind::None; }
  // Where the automaton should go on: the match's start or the possible start.
  std::uint64_t position() const { return kind == Kind::Match ? match.start : start; }
};

}  // namespace zk::literal::util
