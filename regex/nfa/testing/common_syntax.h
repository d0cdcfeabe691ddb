// Test support: random patterns in the syntax this engine shares with the
// outside engines of the oracle tests (literals, `.`, small classes, `^`,
// `$`, ASCII `\b` with Unicode off, groups, alternation, greedy and lazy
// quantifiers over sub-expressions that never match empty), and haystacks
// for them: valid UTF-8 with Unicode on, any bytes with it off.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace zk::regex::nfa::testing {

struct CommonSyntaxGenerator {
  std::mt19937 rng;
  bool unicode;

  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); }

  // A pattern of at most `depth` levels; `can_be_empty` tells whether it may
  // match the empty string.
  std::string expr(int depth, bool& can_be_empty) {
    if (depth <= 0 || below(4) == 0) return atom(can_be_empty);
    switch (below(4)) {
      case 0: {  // concatenation
        bool a = false;
        bool b = false;
        std::string out = expr(depth - 1, a) + expr(depth - 1, b);
        can_be_empty = a && b;
        return out;
      }
      case 1: {  // alternation, inside a group so it binds
        bool a = false;
        bool b = false;
        std::string out = (below(2) ? "(" : "(?:") + expr(depth - 1, a) + "|" + expr(depth - 1, b) + ")";
        can_be_empty = a || b;
        return out;
      }
      case 2: {  // group
        std::string inner = expr(depth - 1, can_be_empty);
        return (below(3) ? "(" : "(?:") + inner + ")";
      }
      default: {  // quantifier over a sub-expression that is never empty
        bool empty = false;
        std::string inner;
        for (int tries = 0; tries < 8; ++tries) {
          inner = expr(depth - 1, empty);
          if (!empty) break;
        }
        if (empty) inner = "a";
        static const char* const kQuantifiers[] = {"*", "+", "?", "*?", "+?", "??", "{1,2}", "{2}", "{0,2}?", "{2,}"};
        const std::string q = kQuantifiers[below(10)];
        can_be_empty = q[0] == '*' || q[0] == '?' || q.rfind("{0", 0) == 0;
        return "(?:" + inner + ")" + q;
      }
    }
  }

  std::string atom(bool& can_be_empty) {
    can_be_empty = false;
    const std::uint32_t n = unicode ? 9 : 10;
    switch (below(n)) {
      case 0: return "a";
      case 1: return "b";
      case 2: return "ab";
      case 3: return ".";
      case 4: return "[ab]";
      case 5: return "[^a]";
      case 6: can_be_empty = true; return "^";
      case 7: can_be_empty = true; return "$";
      case 8: return unicode ? "é" : "c";
      default: can_be_empty = true; return "\\b";
    }
  }

  std::string haystack() {
    static const char* const kUnicode[] = {"a", "b", "c", "é", "€", "\n", " ", "ab"};
    static const char* const kBytes[] = {"a", "b", "c", "\n", " ", "\xE9", "\xFF", "\x80", "ab"};
    std::string s;
    for (std::uint32_t n = below(9); n > 0; --n) s += unicode ? kUnicode[below(8)] : kBytes[below(9)];
    return s;
  }
};

}  // namespace zk::regex::nfa::testing
