// Test support: random pattern texts biased towards one-pass shapes, for
// the differential tests of the one-pass DFA and of the meta regex.
//
// Explicit groups, alternations whose branches begin with distinct bytes,
// repetitions ended by a byte they cannot start with, and the assertions a
// one-pass DFA can check (anchors, line anchors, word boundaries); many of
// the patterns build a one-pass DFA, the rest are for the caller to skip.
// Haystacks mix the same bytes with multi-byte characters and invalid bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace zk::regex::nfa::testing {

class OnePassShapes {
 public:
  explicit OnePassShapes(std::uint32_t seed) : rng_(seed) {}

  // One pattern text of at most three levels of nesting.
  std::string pattern() { return expr(3); }

  // A haystack of at most `max_len` bytes.
  std::string haystack(std::size_t max_len) {
    static const char* const kPieces[] = {"a", "b", "c", "x", "y", "-", " ", "\n", "\r", "_",
                                          "1", "\xC3\xA9", "\xE2\x82\xAC", "\xFF", "\x80"};
    std::string s;
    const std::size_t target = below(static_cast<std::uint32_t>(max_len + 1));
    while (s.size() < target) s += kPieces[below(sizeof(kPieces) / sizeof(kPieces[0]))];
    if (s.size() > max_len) s.resize(max_len);
    return s;
  }

  // A random number below `n`.
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

 private:
  std::string atom() {
    static const char* const kAtoms[] = {"a",     "b",      "c",      "x",         "[a-c]",       "[xy]",
                                         "\\d",   "[^a]",   "\xC3\xA9", "\xE2\x82\xAC", "(?-u:\\xFF)", "-",
                                         "\\n",   "[ab]",   ".",      "(?s:.)",    "[[:alpha:]]", "_"};
    return kAtoms[below(sizeof(kAtoms) / sizeof(kAtoms[0]))];
  }

  std::string look() {
    static const char* const kLooks[] = {"^", "$", "\\A", "\\z", "(?m:^)", "(?m:$)", "(?Rm:^)", "(?Rm:$)",
                                         "\\b", "\\B", "(?-u:\\b)", "(?-u:\\B)"};
    return kLooks[below(sizeof(kLooks) / sizeof(kLooks[0]))];
  }

  std::string repetition(std::string sub) {
    static const char* const kOps[] = {"*", "+", "?", "{2}", "{1,3}", "*?", "+?", "??", "{0,2}"};
    return "(?:" + sub + ")" + kOps[below(sizeof(kOps) / sizeof(kOps[0]))];
  }

  // Branches that begin with distinct literal bytes.
  std::string alternation(int depth) {
    static const char* const kFirsts[] = {"a", "b", "c", "x", "-", "1"};
    const std::uint32_t n = 2 + below(2);
    const std::uint32_t offset = below(6);
    std::string out;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i > 0) out += '|';
      out += kFirsts[(offset + i) % 6];
      if (below(2) == 0) out += expr(depth - 1);
    }
    return out;
  }

  std::string expr(int depth) {
    if (depth <= 0) return below(4) == 0 ? look() : atom();
    switch (below(10)) {
      case 0:
        return atom();
      case 1:
        return look() + expr(depth - 1);
      case 2:
      case 3:
        return "(" + expr(depth - 1) + ")";
      case 4:
        return "(" + alternation(depth) + ")";
      case 5:
        return "(?:" + alternation(depth) + ")";
      case 6:
        // A repetition ended by a byte it cannot start with.
        return repetition(atom()) + (below(2) == 0 ? "-" : "\\n");
      case 7:
        return repetition("(" + atom() + ")");
      default:
        return expr(depth - 1) + expr(depth - 1);
    }
  }

  std::mt19937 rng_;
};

}  // namespace zk::regex::nfa::testing
