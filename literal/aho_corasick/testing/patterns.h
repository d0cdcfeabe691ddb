// Pattern sets for the Aho-Corasick tests and for the tests of the libraries
// built on it: distinct short literals, random byte patterns of a given total
// size, and a build that must succeed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "literal/aho_corasick/builder.h"

namespace zk::literal::aho_corasick::testing {

// n distinct literals of 3 letters or more.
inline std::vector<std::string> distinct_literals(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) {
    std::string s = "q";
    for (std::size_t v = i; ; v /= 26) {
      s += static_cast<char>('a' + v % 26);
      if (v < 26) break;
    }
    out.push_back(s + "z");
  }
  return out;
}

// The matcher `builder` makes from `patterns`; a failed build fails the test
// and stops it.
inline AhoCorasick build_ok(const AhoCorasickBuilder& builder,
                            const std::vector<std::string>& patterns) {
  BuildResult<AhoCorasick> built = builder.build(patterns);
  EXPECT_TRUE(built.ok());
  if (!built.ok()) std::abort();
  return built.value();
}

// `count` patterns of random bytes, `total` bytes in all. Random bytes make
// a trie with one state per byte and 256 byte classes (a DFA row of 256
// entries), so a DFA of about 2^31 / 256 states overflows.
inline std::vector<std::string> random_patterns(std::size_t count, std::size_t total) {
  std::mt19937 rng(20261221);
  std::vector<std::string> out(count);
  for (std::string& p : out) {
    p.resize(total / count);
    for (char& c : p) c = static_cast<char>(rng());
  }
  return out;
}

}  // namespace zk::literal::aho_corasick::testing
