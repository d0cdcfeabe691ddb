// GNU grep as an outside oracle of line selection: random ASCII texts and
// patterns (extended regexes and fixed strings, with word, whole-line and
// case-insensitive matching), grep's matched line numbers (-n under the C
// locale, patterns from a file) against the lines the matcher selects,
// searched line by line and as one buffer the way the searcher does.
// Patterns that can match the empty string are left out: grep's word test
// treats empty matches its own way. Skipped when grep is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "regexmatcher/matcher.h"
#include "regexmatcher/testing/properties.h"

namespace zk::regexmatcher {
namespace {

using matcher::LineTerminator;

// Returns what the shell command writes to standard output, read until end of file. The exit
// status is dropped, so a grep that selects nothing simply yields an empty string. The text for a
// failed popen cannot equal a list of line numbers, so the comparison then fails.
std::string run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Builds one or two alternatives of one to three atoms, each alternative with an occasional ^ or
// $. Groups are opened and closed in the same step, so the parentheses balance. The repeated empty
// suffixes are weights: four draws in nine add no repetition.
std::string random_regex(std::mt19937& rng) {
  static const char* const kAtoms[] = {"a", "b", "c", "A", "x", ".", "[ab]", "[^a ]", "[a-c]", "_", " ", "ab", "ba"};
  static const char* const kSuffixes[] = {"", "", "", "", "*", "+", "?", "{2}", "{1,2}"};
  std::string out;
  const int alternatives = 1 + static_cast<int>(rng() % 2);
  for (int alt = 0; alt < alternatives; ++alt) {
    if (alt > 0) out += "|";
    if (rng() % 6 == 0) out += "^";
    const int atoms = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < atoms; ++i) {
      if (rng() % 5 == 0) {
        out += "(";
        out += kAtoms[rng() % std::size(kAtoms)];
        out += "|";
        out += kAtoms[rng() % std::size(kAtoms)];
        out += ")";
      } else {
        out += kAtoms[rng() % std::size(kAtoms)];
      }
      // At most one suffix follows an atom, so a sequence such as *? never arises; the matcher
      // would read it as a lazy repetition, which extended regexes do not have.
      out += kSuffixes[rng() % std::size(kSuffixes)];
    }
    if (rng() % 6 == 0) out += "$";
  }
  return out;
}

// The dots are there to show that fixed strings take them literally. No piece holds a newline,
// since the pattern file has one pattern per line.
std::string random_fixed(std::mt19937& rng) {
  static const char* const kPieces[] = {"a", "b", "ab", "ba", "A", ".", "x", " ", "_", "a.b", "-"};
  std::string out;
  const int n = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < n; ++i) out += kPieces[rng() % std::size(kPieces)];
  return out;
}

std::string random_text(std::mt19937& rng) {
  static const char kBytes[] = "abcABx _-.\n\n\n";
  std::string out;
  const int n = static_cast<int>(rng() % 120);
  // The size less one leaves out the array's closing NUL, which would make grep treat the text as
  // binary. Three of the 13 bytes are newlines, so short and empty lines are frequent, and the
  // text may be empty or lack a final newline.
  for (int i = 0; i < n; ++i) out += kBytes[rng() % (sizeof kBytes - 1)];
  return out;
}

// Gives the numbers the form that cut prints, one per line with a closing newline: 1 and 3 become
// "1\n3\n", and an empty list the empty string.
std::string joined(const std::vector<std::size_t>& numbers) {
  std::string out;
  for (const std::size_t n : numbers) out += std::to_string(n) + "\n";
  return out;
}

TEST(RegexBackedGrepOracle, LineSelection) {
  if (std::system("command -v grep > /dev/null 2>&1") != 0) GTEST_SKIP() << "grep is not installed";
  std::random_device entropy;
  // Random names keep test runs at the same time from overwriting each other's files. The cases
  // themselves come from the fixed seed below and repeat from run to run.
  const std::string suffix = std::to_string(entropy()) + "_" + std::to_string(entropy());
  const std::string text_path = "/tmp/zk_regexmatcher_grep_text_" + suffix;
  const std::string pattern_path = "/tmp/zk_regexmatcher_grep_patterns_" + suffix;
  std::mt19937 rng(424242);
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    RegexBackedConfig config;
    config.line_terminator = LineTerminator::byte('\n');
    config.fixed_strings = rng() % 3 == 0;
    config.case_insensitive = rng() % 3 == 0;
    switch (rng() % 3) {
      case 1: config.word = true; break;
      case 2: config.whole_line = true; break;
      default: break;
    }
    std::vector<std::string> patterns;
    const int count = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < count; ++i) patterns.push_back(config.fixed_strings ? random_fixed(rng) : random_regex(rng));
    auto expression = RegexBackedMatcherBuilder::build_hir(config, patterns);
    ASSERT_TRUE(expression.ok()) << patterns[0];
    // A pattern like a* has minimum length 0 and ends the round before it is counted, which is why
    // the final check asks for fewer comparisons than there are rounds.
    if (expression.value().hir.properties().minimum_len() == 0u) continue;
    auto built = RegexBackedMatcherBuilder::build(config, patterns);
    ASSERT_TRUE(built.ok()) << patterns[0];
    const RegexBackedMatcher& m = built.value();

    std::string text = random_text(rng);
    {
      std::ofstream(text_path, std::ios::binary) << text;
      // The inner block closes this stream, and so flushes it, before grep opens the file; the
      // temporary stream for the text closes at the end of its own statement.
      std::ofstream patterns_file(pattern_path, std::ios::binary);
      for (const std::string& p : patterns) patterns_file << p << "\n";
    }
    std::string flags = config.fixed_strings ? "-F" : "-E";
    if (config.case_insensitive) flags += " -i";
    if (config.word) flags += " -w";
    if (config.whole_line) flags += " -x";
    // With -n a selected line prints as "3:abA", and cut keeps the 3.
    const std::string expected =
        run("LC_ALL=C grep -n " + flags + " -f " + pattern_path + " " + text_path + " | cut -d: -f1");

    std::vector<std::size_t> by_line;
    const std::vector<testing::Line> lines = testing::lines_of(text, '\n');
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line =
          matcher::strip_line_terminator(std::string_view(text).substr(lines[i].start, lines[i].end - lines[i].start),
                                         LineTerminator::byte('\n'));
      // The terminator was stripped first, so $ and whole-line matching see the end of the line as
      // the end of the input. Indices start at 0 and grep's numbers at 1.
      if (m.find_match_end(line).value()) by_line.push_back(i + 1);
    }
    std::vector<std::size_t> whole = testing::whole_buffer_lines(m, text, LineTerminator::byte('\n'));
    // The whole-buffer search returns indices from 0 as well, shifted here to grep's numbering.
    for (std::size_t& i : whole) ++i;
    const std::string where = "grep " + flags + " for patterns [" + testing::printable(patterns[0]) +
                              (patterns.size() > 1 ? ", " + testing::printable(patterns[1]) : "") +
                              (patterns.size() > 2 ? ", " + testing::printable(patterns[2]) : "") + "] over \"" +
                              testing::printable(text) + "\"";
    EXPECT_EQ(joined(by_line), expected) << "line by line, " << where;
    EXPECT_EQ(joined(whole), expected) << "whole buffer, " << where;
    ++compared;
  }
  std::remove(text_path.c_str());
  std::remove(pattern_path.c_str());
  EXPECT_GT(compared, 150);
}

}  // namespace
}  // namespace zk::regexmatcher
