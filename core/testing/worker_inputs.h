// What the search worker's tests feed it: a haystack described by hand and
// a regex-backed matcher of one pattern over newline-ended lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "regexmatcher/matcher.h"

namespace zk::core::testing {

// A haystack: a path, standard input or not, given explicitly or walked.
struct TestHaystack {
  std::string name;
  bool from_stdin = false;
  bool given = true;

  bool is_stdin() const { return from_stdin; }
  bool is_explicit() const { return from_stdin || given; }
  const std::string& path() const { return name; }
};

// The matcher of `pattern` with the newline as line terminator.
inline regexmatcher::RegexBackedMatcher matcher_of(const char* pattern) {
  regexmatcher::RegexBackedConfig config;
  config.line_terminator = matcher::LineTerminator::byte('\n');
  auto built = regexmatcher::RegexBackedMatcherBuilder::build(config, std::vector<std::string>{pattern});
  if (!built.ok()) ADD_FAILURE() << "pattern " << pattern << " did not build";
  return std::move(built).value();
}

}  // namespace zk::core::testing
