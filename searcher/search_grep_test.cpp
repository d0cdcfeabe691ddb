// The line search against GNU grep as an outside oracle: random texts and
// literal patterns, with and without line numbers, byte offsets, inversion,
// after-, before- and both-sided context, and NUL-terminated records; the
// searcher's events rendered as grep prints them (fields followed by ":" on
// matched lines and "-" on context lines, "--" at breaks) must equal grep's
// output byte for byte, through reads of random sizes and through a memory
// map. Skipped when grep is not installed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matcher/line_terminator.h"
#include "matcher/testing/literal_matcher.h"
#include "platform/testing/chunked_reader.h"
#include "searcher/search.h"
#include "searcher/testing/recording_sink.h"

namespace zk::searcher {
namespace {

using matcher::LineTerminator;
using matcher::testing::LiteralMatcher;

// Renders events as grep prints them.
class GrepFormatSink {
 public:
  GrepFormatSink(char terminator, bool offsets) : terminator_(terminator), offsets_(offsets) {}
  const std::string& output() const { return out_; }

  SinkAnswer begin(const LineSearcher&) { return true; }
  SinkAnswer matched(const LineSearcher&, const MatchedLines& lines) {
    line(lines.line_number, lines.absolute_byte_offset, lines.bytes, ':');
    return true;
  }
  SinkAnswer context(const LineSearcher&, const ContextLines& lines) {
    line(lines.line_number, lines.absolute_byte_offset, lines.bytes, '-');
    return true;
  }
  SinkAnswer context_break(const LineSearcher&) {
    out_ += "--\n";
    return true;
  }
  SinkAnswer binary_data(const LineSearcher&, std::uint64_t) { return true; }
  platform::Result<void, platform::IoError> finish(const LineSearcher&, const SearchFinish&) { return {}; }

 private:
  void line(std::optional<std::uint64_t> number, std::uint64_t offset, std::string_view bytes, char separator) {
    if (number) out_ += std::to_string(*number) + separator;
    if (offsets_) out_ += std::to_string(offset) + separator;
    out_ += bytes;
    if (bytes.empty() || bytes.back() != terminator_) out_ += terminator_;
  }

  char terminator_;
  bool offsets_;
  std::string out_;
};

std::string run_grep(const std::string& arguments) {
  FILE* pipe = ::popen(("LC_ALL=C grep " + arguments).c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(SearchAgainstGrep, RandomTextsAndLiterals) {
  if (std::system("command -v grep > /dev/null 2>&1") != 0) GTEST_SKIP() << "grep is not installed";
  // A name of its own: other checkouts may run this test at the same time.
  const std::string path =
      ::testing::TempDir() + "zk_search_grep_test_" + std::to_string(std::random_device{}()) + ".txt";
  std::mt19937_64 rng(2024);
  for (int round = 0; round < 160; ++round) {
    const bool nul_data = round % 5 == 4;
    const char terminator = nul_data ? '\0' : '\n';
    const char* alphabet = nul_data ? "ab\n" : "ab ";
    std::string text;
    const int lines = static_cast<int>(rng() % 30);
    for (int i = 0; i < lines; ++i) {
      const int length = static_cast<int>(rng() % 5);
      for (int j = 0; j < length; ++j) text += alphabet[rng() % 3];
      text += terminator;
    }
    if (rng() % 3 == 0) text += "ab";
    std::string pattern;
    for (std::size_t j = rng() % 3; j > 0; --j) pattern += "ab"[rng() % 2];
    const bool numbers = rng() % 2 == 0;
    const bool offsets = rng() % 3 == 0;
    const bool invert = rng() % 4 == 0;
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    std::string flags = "-a -F -e '" + pattern + "'";
    // A count of 0 is left out: grep prints group separators for an explicit 0.
    switch (rng() % 4) {
      case 0:
        break;
      case 1:
        after = 1 + rng() % 2;
        flags += " -A " + std::to_string(after);
        break;
      case 2:
        before = 1 + rng() % 2;
        flags += " -B " + std::to_string(before);
        break;
      default:
        before = after = 1 + rng() % 2;
        flags += " -C " + std::to_string(before);
        break;
    }
    if (numbers) flags += " -n";
    if (offsets) flags += " -b";
    if (invert) flags += " -v";
    if (nul_data) flags += " -z";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const std::string expected = run_grep(flags + " " + path);

    LineSearcherConfig config;
    config.line_term = LineTerminator::byte(static_cast<std::uint8_t>(terminator));
    config.before_context = before;
    config.after_context = after;
    config.invert_match = invert;
    config.line_number = numbers;
    LiteralMatcher matcher = LiteralMatcher::of({pattern});
    matcher.declare_line_terminator(config.line_term);
    if (rng() % 2 == 0) matcher.answer_candidates();
    const std::string where = "grep " + flags + " over \"" + testing::escape_bytes(text) + "\"";
    for (const MmapPolicy policy : {MmapPolicy::Never, MmapPolicy::Auto}) {
      config.mmap = policy;
      LineSearcher searcher = LineSearcherBuilder(config).build();
      GrepFormatSink sink(terminator, offsets);
      platform::Result<void, platform::IoError> result;
      if (policy == MmapPolicy::Never) {
        platform::testing::ChunkedReader reader(text, 1 + rng() % 8, rng());
        result = searcher.search_reader(matcher, reader, sink);
      } else {
        result = searcher.search_path(matcher, path, sink);
      }
      ASSERT_TRUE(result.ok()) << where;
      ASSERT_EQ(testing::escape_bytes(sink.output()), testing::escape_bytes(expected))
          << where << (policy == MmapPolicy::Never ? " (reads)" : " (map)");
    }
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace zk::searcher
