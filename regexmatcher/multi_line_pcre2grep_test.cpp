// Multi-line search with the regex-backed matcher against pcre2grep -M -n
// as an outside oracle: random small texts of a, b and spaces, and random
// patterns built from literals, "\n", classes, "^" and "$", each
// alternative ending in "\n". A match then ends at a line end, where both
// resume their search (this search from the match's end, pcre2grep after
// the last line it printed), so the two select the same lines: the set of
// line numbers printed must be equal, through reads and through a map.
// Skipped when pcre2grep (Debian pcre2-utils) is not installed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "regexmatcher/matcher.h"
#include "searcher/search.h"
#include "searcher/testing/recording_sink.h"

namespace zk::regexmatcher {
namespace {

using searcher::LineSearcher;
using searcher::LineSearcherBuilder;
using searcher::LineSearcherConfig;
using searcher::MmapPolicy;

// Collects the line numbers of every matched line.
class LineNumberSink {
 public:
  const std::set<std::uint64_t>& lines() const { return lines_; }
  searcher::SinkAnswer begin(const LineSearcher&) { return true; }
  searcher::SinkAnswer matched(const LineSearcher&, const searcher::MatchedLines& lines) {
    std::uint64_t number = lines.line_number.value_or(0);
    for (std::size_t i = 0; i < lines.bytes.size(); ++i) {
      if (i == 0 || lines.bytes[i - 1] == '\n') lines_.insert(number++);
    }
    return true;
  }
  searcher::SinkAnswer context(const LineSearcher&, const searcher::ContextLines&) { return true; }
  searcher::SinkAnswer context_break(const LineSearcher&) { return true; }
  searcher::SinkAnswer binary_data(const LineSearcher&, std::uint64_t) { return true; }
  platform::Result<void, platform::IoError> finish(const LineSearcher&, const searcher::SearchFinish&) { return {}; }

 private:
  std::set<std::uint64_t> lines_;
};

// pcre2grep's output read back into line numbers: "N:" starts the lines of
// a match at line N, the lines after it follow without a number.
std::set<std::uint64_t> pcre2grep_lines(const std::string& pattern, const std::string& path) {
  FILE* pipe = ::popen(("LC_ALL=C pcre2grep -M -n '" + pattern + "' " + path).c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  std::set<std::uint64_t> lines;
  std::uint64_t next = 0;
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && colon > 0 && line.find_first_not_of("0123456789") == colon) {
      next = std::stoull(line.substr(0, colon));
    }
    lines.insert(next++);
    start = end + 1;
  }
  return lines;
}

std::string shown(const std::set<std::uint64_t>& lines) {
  std::string out;
  for (const std::uint64_t line : lines) out += std::to_string(line) + " ";
  return out;
}

// A random alternative ending in a newline.
std::string alternative(std::mt19937_64& rng) {
  static const char* const kAtoms[] = {"a", "b", " ", "[ab]", "[a\\n]", "[^a]", "\\n", "^", "$", "a", "b"};
  std::string out;
  for (std::size_t n = rng() % 4; n > 0; --n) out += kAtoms[rng() % std::size(kAtoms)];
  return out + "\\n";
}

TEST(MultiLineAgainstPcre2grep, RandomTextsAndPatterns) {
  if (std::system("command -v pcre2grep > /dev/null 2>&1") != 0) GTEST_SKIP() << "pcre2grep is not installed";
  // A name of its own: other checkouts may run this test at the same time.
  const std::string path =
      ::testing::TempDir() + "zk_multi_line_pcre2grep_" + std::to_string(std::random_device{}()) + ".txt";
  std::mt19937_64 rng(25);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (std::size_t lines = rng() % 12; lines > 0; --lines) {
      for (std::size_t j = rng() % 5; j > 0; --j) text += "ab "[rng() % 3];
      text += '\n';
    }
    if (rng() % 4 == 0) text += "ab";
    std::string pattern = alternative(rng);
    if (rng() % 2 == 0) pattern += "|" + alternative(rng);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const std::set<std::uint64_t> expected = pcre2grep_lines(pattern, path);

    RegexBackedConfig config;
    platform::Result<RegexBackedMatcher, RegexBackedError> built =
        RegexBackedMatcherBuilder::build(config, std::vector<std::string>{pattern});
    ASSERT_TRUE(built.ok()) << pattern;
    const std::string where = "pattern " + pattern + " over \"" + searcher::testing::escape_bytes(text) + "\"";
    for (const MmapPolicy policy : {MmapPolicy::Never, MmapPolicy::Auto}) {
      LineSearcherConfig searcher_config;
      searcher_config.multi_line = true;
      searcher_config.line_number = true;
      searcher_config.mmap = policy;
      LineSearcher searcher = LineSearcherBuilder(searcher_config).build();
      LineNumberSink sink;
      ASSERT_TRUE(searcher.search_path(built.value(), path, sink).ok()) << where;
      EXPECT_EQ(shown(sink.lines()), shown(expected)) << where << (policy == MmapPolicy::Never ? " (read)" : " (map)");
    }
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace zk::regexmatcher
