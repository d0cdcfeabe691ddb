// Tests of the literal trie: the preference cases, the chunk rules, prefix
// and suffix sharing, and a differential check on random literal lists: a
// backtracking walk of the compiled trie in priority order must find, from
// every start (every end, reversed), the literal that trying the
// alternatives in their written order finds.

#include "regex/nfa/literal_trie.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/nfa/test_support.h"

namespace zk::regex::nfa::thompson {
namespace {

using testing::bytes_of;

// The one-pattern NFA of the trie of `literals`, anchored.
NFA trie_nfa(const std::vector<std::string>& literals, bool reverse) {
  LiteralTrie trie = reverse ? LiteralTrie::reverse() : LiteralTrie::forward();
  for (const std::string& lit : literals) {
    if (!trie.add(bytes_of(lit)).ok()) ADD_FAILURE() << "add failed";
  }
  Builder builder;
  if (!builder.start_pattern().ok()) std::abort();
  BuildResult<Fragment> fragment = trie.compile(builder);
  if (!fragment.ok()) std::abort();
  const StateID match = builder.add_match().value();
  if (!builder.patch(fragment.value().end, match).ok()) std::abort();
  builder.finish_pattern(fragment.value().start);
  return builder.build(fragment.value().start, fragment.value().start).value();
}

// The state lines of a dump.
std::string states_of(const NFA& nfa) {
  std::string dump = nfa.debug();
  const std::size_t begin = dump.find('\n') + 1;
  return dump.substr(begin, dump.find("\n\n") - begin + 1);
}

std::optional<std::size_t> walk(const NFA& nfa, std::string_view haystack, std::size_t at) {
  const std::vector<std::uint8_t> bytes = bytes_of(haystack);
  return testing::first_match_end(nfa, nfa.anchored_start(), bytes, at);
}

TEST(LiteralTrieTest, PreferenceCases) {
  // foo before foobar: the match after foo (state 7) comes first.
  const NFA short_first = trie_nfa({"foo", "foobar"}, false);
  EXPECT_EQ(walk(short_first, "foobar", 0), std::optional<std::size_t>(3));
  EXPECT_NE(states_of(short_first).find("binary-union(7, 2)"), std::string::npos) << states_of(short_first);
  // foobar before foo: continuing to bar comes first.
  const NFA long_first = trie_nfa({"foobar", "foo"}, false);
  EXPECT_EQ(walk(long_first, "foobar", 0), std::optional<std::size_t>(6));
  EXPECT_EQ(walk(long_first, "foobaz", 0), std::optional<std::size_t>(3));
}

TEST(LiteralTrieTest, Dumps) {
  struct Case {
    const char* name;
    std::vector<std::string> literals;
    bool reverse;
    const char* states;
  };
  const std::vector<Case> cases = {
      {"foo then foobar",
       {"foo", "foobar"},
       false,
       " 000000: r => 7\n 000001: a => 0\n 000002: b => 1\n 000003: binary-union(7, 2)\n 000004: o => 3\n"
       " 000005: o => 4\n^000006: f => 5\n"},
      // Nothing of the second copy: a repeated literal ending at a leaf.
      {"the same literal twice", {"ab", "ab"}, false, " 000000: b => 2\n^000001: a => 0\n 000002: MATCH(0)\n"},
      // The second "a" freezes one more, empty chunk: b's state, end, end.
      {"ab, a, a", {"ab", "a", "a"}, false, " 000000: b => 3\n 000001: union(0, 3, 3)\n^000002: a => 1\n"},
      // abc and abd share a and b; c and d make one Sparse state.
      {"abc, abd", {"abc", "abd"}, false, " 000000: sparse(c => 3, d => 3)\n 000001: b => 0\n^000002: a => 1\n"},
      // Reverse: abc and xbc share c and b, which are read first.
      {"reverse abc, xbc",
       {"abc", "xbc"},
       true,
       " 000000: sparse(a => 3, x => 3)\n 000001: b => 0\n^000002: c => 1\n"},
  };
  for (const Case& c : cases) {
    std::string states = states_of(trie_nfa(c.literals, c.reverse));
    // Drop the match line unless the case shows it.
    const std::string expected = c.states;
    if (expected.find("MATCH") == std::string::npos) {
      states = states.substr(0, states.rfind(" 0000"));
    }
    EXPECT_EQ(states, expected) << c.name;
  }
}

TEST(LiteralTrieTest, RepeatedLeafLiteralAddsNothing) {
  LiteralTrie trie = LiteralTrie::forward();
  ASSERT_TRUE(trie.add(bytes_of("abc")).ok());
  const std::size_t states = trie.states_len();
  ASSERT_TRUE(trie.add(bytes_of("abc")).ok());
  EXPECT_EQ(trie.states_len(), states);
  EXPECT_EQ(states, 4u);
  EXPECT_TRUE(LiteralTrie::reverse().is_reverse());
}

// The end of the first literal in list order that starts at `at`.
std::optional<std::size_t> first_in_order(const std::vector<std::string>& literals, std::string_view haystack,
                                          std::size_t at) {
  for (const std::string& lit : literals) {
    if (haystack.substr(at).starts_with(lit)) return at + lit.size();
  }
  return std::nullopt;
}

TEST(LiteralTrieTest, PriorityOrderAgainstTheAlternativesInOrder) {
  std::mt19937 rng(1805);
  auto random_string = [&](std::size_t min_len, std::size_t max_len) {
    const std::size_t len = min_len + rng() % (max_len - min_len + 1);
    std::string s;
    for (std::size_t i = 0; i < len; ++i) s += static_cast<char>('a' + rng() % 3);
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> literals;
    const std::size_t count = 2 + rng() % 8;
    for (std::size_t i = 0; i < count; ++i) literals.push_back(random_string(1, 4));
    const std::string haystack = random_string(0, 10);
    const NFA fwd = trie_nfa(literals, false);
    for (std::size_t at = 0; at <= haystack.size(); ++at) {
      EXPECT_EQ(walk(fwd, haystack, at), first_in_order(literals, haystack, at))
          << "literals " << ::testing::PrintToString(literals) << " haystack " << haystack << " at " << at;
    }
    // Reverse: from each end, over the reversed haystack, the first literal
    // in list order that ends there.
    const NFA rev = trie_nfa(literals, true);
    const std::string reversed(haystack.rbegin(), haystack.rend());
    std::vector<std::string> reversed_literals;
    for (const std::string& lit : literals) reversed_literals.emplace_back(lit.rbegin(), lit.rend());
    for (std::size_t at = 0; at <= reversed.size(); ++at) {
      EXPECT_EQ(walk(rev, reversed, at), first_in_order(reversed_literals, reversed, at))
          << "reverse, literals " << ::testing::PrintToString(literals) << " haystack " << haystack << " at " << at;
    }
  }
}

TEST(LiteralTrieTest, DeepLiteralsNeedNoCallStack) {
  // A 200,000-byte literal and its prefixes: the emission walks an explicit
  // stack (this test also runs under a small stack).
  const std::string longest(200000, 'x');
  const NFA nfa = trie_nfa({longest, longest.substr(0, 100000), "y"}, false);
  EXPECT_EQ(walk(nfa, longest, 0), std::optional<std::size_t>(200000));
  EXPECT_EQ(walk(nfa, longest.substr(0, 150000), 0), std::optional<std::size_t>(100000));
}

}  // namespace
}  // namespace zk::regex::nfa::thompson
