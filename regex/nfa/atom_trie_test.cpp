// Tests of the atom trie: which items it takes, how items share states
// (equal atoms merge, an overlapping branch in between keeps a later item on
// a branch of its own), and that the compiler uses it only for alternations
// of at least `AtomTrie::kMinItems` items. Its answers are held against a
// brute-force matcher by the meta regex's differential test
// (LargeAlternationsOfAtoms).

#include "regex/nfa/atom_trie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/nfa/test_support.h"

namespace zk::regex::nfa::thompson {
namespace {

using syntax::hir::Hir;

// The items of `pattern` split at each '|', each parsed alone (parsing the
// whole alternation would factor common prefixes out of it).
std::vector<Hir> items_of(const std::string& pattern) {
  std::vector<Hir> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = pattern.find('|', start);
    items.push_back(testing::hir_of(pattern.substr(start, bar == std::string::npos ? bar : bar - start)));
    if (bar == std::string::npos) return items;
    start = bar + 1;
  }
}

std::size_t trie_states(const std::string& pattern, bool reverse = false) {
  const std::vector<Hir> items = items_of(pattern);
  AtomTrie trie = reverse ? AtomTrie::reverse() : AtomTrie::forward();
  for (const Hir& item : items) {
    if (!AtomTrie::is_atom_sequence(item)) {
      ADD_FAILURE() << "not an atom sequence in " << pattern;
      return 0;
    }
    if (!trie.add(item).ok()) ADD_FAILURE() << "add failed: " << pattern;
  }
  return trie.states_len();
}

TEST(AtomTrieTest, TakesLiteralsClassesAndTheirConcatenations) {
  struct Case {
    const char* pattern;
    bool atoms;
  };
  const Case cases[] = {
      {"a", true},     {"[ab]", true},  {"a[bc]d", true}, {"(?i)kiss", true}, {"x.y", true},
      {"\\x{E9}z", true}, {"a*", false}, {"(a)b", false},  {"a\\b", false},    {"", false},
      {"a?b", false},  {"[a&&b]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AtomTrie::is_atom_sequence(testing::hir_of(c.pattern)), c.atoms) << c.pattern;
  }
}

TEST(AtomTrieTest, SharingFollowsTheAtoms) {
  struct Case {
    const char* name;
    const char* pattern;
    bool reverse;
    std::size_t states;  // root included
  };
  const Case cases[] = {
      // Equal first atoms share one state; ASCII and byte classes of the
      // same bytes are one atom.
      {"shared class prefix", "[ab]x|[ab]y", false, 4},
      {"case-insensitive words", "(?i:kit)|(?i:kin)|(?i:kid)", false, 6},
      {"dot shared", "ab.c|ab.d", false, 6},
      // A branch on an overlapping atom between two equal ones keeps the
      // later item apart, in its place.
      {"overlap in between", "[a-c]x|by|[a-c]z", false, 7},
      {"disjoint in between", "[a-c]x|dy|[a-c]z", false, 6},
      // Reverse tries share suffixes.
      {"reverse suffix", "x[ab]|y[ab]", true, 4},
      // A repeated item adds nothing.
      {"repeated item", "[ab]c|[ab]c", false, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(trie_states(c.pattern, c.reverse), c.states) << c.name;
}

// Items of a class and a number, the class taking turns so that no prefix
// is common to every item (which the alternation would factor out).
std::string numbered_items(std::size_t count) {
  std::string pattern;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) pattern += '|';
    pattern += (i % 2 == 0 ? "[ab]" : "[cd]") + std::to_string(1000 + i);
  }
  return pattern;
}

// The alternation of the items of `pattern`, as joined without factoring.
Hir alternation_of(const std::string& pattern) {
  return Hir::alternation(items_of(pattern));
}

TEST(AtomTrieTest, CompilerUsesTheTrieFromTheItemThreshold) {
  const NFA below = testing::compile({alternation_of(numbered_items(AtomTrie::kMinItems - 1))});
  const NFA at = testing::compile({alternation_of(numbered_items(AtomTrie::kMinItems))});
  // The union form holds a copy of the class and of every digit per item;
  // the trie shares the class and the leading digits.
  EXPECT_GT(below.states_len(), 5 * (AtomTrie::kMinItems - 1));
  EXPECT_LT(at.states_len(), 2 * AtomTrie::kMinItems);
}

}  // namespace
}  // namespace zk::regex::nfa::thompson
