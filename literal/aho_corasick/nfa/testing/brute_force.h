// Brute-force literal matching for tests of the Aho-Corasick automata: the
// patterns ending at a position, and the first match of a leftmost or
// standard search, found by comparing every pattern at every position.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "literal/aho_corasick/automaton/automaton.h"

namespace zk::literal::aho_corasick::testing {

inline bool occurs_at(std::string_view haystack, std::uint64_t at, std::string_view pattern) {
  return at + pattern.size() <= haystack.size() && haystack.substr(at, pattern.size()) == pattern;
}

// The IDs of the patterns that end at `end`, sorted.
inline std::vector<PatternID> patterns_ending_at(const std::vector<std::string>& patterns,
                                                 std::string_view haystack, std::uint64_t end) {
  std::vector<PatternID> ids;
  for (PatternID p = 0; p < patterns.size(); ++p) {
    const std::string& pattern = patterns[p];
    if (pattern.size() <= end && occurs_at(haystack, end - pattern.size(), pattern)) {
      ids.push_back(p);
    }
  }
  return ids;
}

// The first match in haystack[start, end) as the automata report it:
// Standard takes the smallest end, then the longest pattern, then the lowest
// ID; the leftmost kinds the smallest start, then the lowest ID
// (LeftmostFirst) or the longest pattern (LeftmostLongest). Anchored
// searches consider only matches starting at `start`.
inline std::optional<Match> first_match(const std::vector<std::string>& patterns,
                                        std::string_view haystack, std::uint64_t start,
                                        std::uint64_t end, MatchKind kind, bool anchored) {
  std::optional<Match> best;
  const std::string_view span = haystack.substr(0, end);
  auto better = [&](const Match& a, const Match& b) {
    switch (kind) {
      case MatchKind::Standard:
        if (a.end != b.end) return a.end < b.end;
        if (a.len() != b.len()) return a.len() > b.len();
        return a.pattern < b.pattern;
      case MatchKind::LeftmostFirst:
        if (a.start != b.start) return a.start < b.start;
        return a.pattern < b.pattern;
      case MatchKind::LeftmostLongest:
        if (a.start != b.start) return a.start < b.start;
        if (a.len() != b.len()) return a.len() > b.len();
        return a.pattern < b.pattern;
    }
    return false;
  };
  for (std::uint64_t at = start; at <= end; ++at) {
    if (anchored && at != start) break;
    for (PatternID p = 0; p < patterns.size(); ++p) {
      if (!occurs_at(span, at, patterns[p])) continue;
      const Match m{p, at, at + patterns[p].size()};
      if (!best || better(m, *best)) best = m;
    }
  }
  return best;
}

// Random short patterns and haystacks over a small alphabet, so that
// prefixes, suffixes and repeats are common.
class RandomCase {
 public:
  explicit RandomCase(std::uint32_t seed) : rng_(seed) {}

  std::string text(std::size_t max_len, std::string_view alphabet = "abc") {
    std::string s(pick(0, max_len), ' ');
    for (char& c : s) c = alphabet[pick(0, alphabet.size() - 1)];
    return s;
  }
  std::vector<std::string> patterns(std::size_t max_count, std::size_t max_len,
                                    bool allow_empty) {
    std::vector<std::string> out(pick(1, max_count));
    for (std::string& p : out) {
      do p = text(max_len); while (!allow_empty && p.empty());
    }
    return out;
  }
  std::size_t pick(std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(rng_);
  }

 private:
  std::mt19937 rng_;
};

}  // namespace zk::literal::aho_corasick::testing
