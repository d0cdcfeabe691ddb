// The JSON printer behind the real line searcher and the regex-backed
// matcher: random files on disk, some with Latin-1 names, searched by path
// with random patterns (empty matches included), context, inversion, CRLF,
// multi-line search and a maximum count, every message read back by
// Python's json and re modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "printer/json_printer.h"
#include "printer/path_search.h"
#include "printer/print_buffer.h"
#include "printer/testing/json_check.h"
#include "regexmatcher/matcher.h"
#include "searcher/line_searcher.h"

namespace zk::printer {
namespace {

using regexmatcher::RegexBackedConfig;
using regexmatcher::RegexBackedMatcher;
using regexmatcher::RegexBackedMatcherBuilder;

TEST(JsonRegexSearch, RandomSearchesReadBackByPython) {
  // Greedy single-piece patterns and literals: after an empty match no
  // non-empty one starts at the same place, so Python's iteration and the
  // printer's agree on every non-empty match.
  const std::vector<std::string> line_patterns = {"a",   "ab|a", "a+",   "b*",      "a*",  "[ab]+", "x?",
                                                  "(ab)+", "foo|fo", "\\\\", "\"",  "\xc3\xa9", "o ", "\\t+"};
  const std::vector<std::string> multi_patterns = {"a\\nb", "b\\n", "\\na", "o\\n\\n", "ab", "[ab\\n]+"};
  const std::vector<std::string> pieces = {"a",  "b",  "ab", "foo", "\n", "\n", "\r\n", "\xff", "\xc3\xa9",
                                           "\x01", "\"", "\\", "\t", "\x7f", " ", "\xe2\x82", "x"};
  std::mt19937 random(29291);
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zk_json_regex_" + std::to_string(std::random_device()()) + "_" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  std::string cases;
  std::size_t messages = 0;
  for (int n = 0; n < 300; ++n) {
    const int mode = n % 3;  // plain, invert, multi
    const auto& patterns = mode == 2 ? multi_patterns : line_patterns;
    const std::string pattern = patterns[random() % patterns.size()];
    searcher::LineSearcherConfig config;
    config.line_number = random() % 4 != 0;
    config.before_context = random() % 3;
    config.after_context = random() % 3;
    const bool crlf = random() % 4 == 0;
    if (crlf) config.line_term = matcher::LineTerminator::crlf();
    config.invert_match = mode == 1;
    config.multi_line = mode == 2;
    RegexBackedConfig matcher_config;
    if (mode != 2) matcher_config.line_terminator = config.line_term;
    matcher_config.crlf = crlf;
    auto built = RegexBackedMatcherBuilder::build(matcher_config, std::vector<std::string>{pattern});
    ASSERT_TRUE(built.ok()) << pattern;
    const RegexBackedMatcher matcher = std::move(built).value();
    auto searcher = searcher::LineSearcherBuilder(config).build();

    std::string contents;
    for (int i = 0, length = 1 + static_cast<int>(random() % 40); i < length; ++i) {
      contents += pieces[random() % pieces.size()];
    }
    const std::string name = (random() % 3 == 0 ? "caf\xe9 " : "f \"q\" ") + std::to_string(n) + ".txt";
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << contents;

    const bool indented = random() % 4 == 0;
    JsonPrinterBuilder builder;
    builder.set_indented(indented);
    if (random() % 5 == 0) builder.set_max_count(1 + random() % 2);
    auto printer = builder.build(PrintBuffer::plain());
    auto searched = search_path_into_buffer(matcher, searcher, printer, path);
    ASSERT_TRUE(searched.ok()) << searched.error().display();
    const std::string output(printer.writer().inner().text());
    messages += static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n'));
    static const char* const kModes[] = {"plain", "invert", "multi"};
    cases += std::string("C ") + (indented ? "i" : "c") + " x" + testing::hex_of(contents) + " x" +
             testing::hex_of(output) + " x" + testing::hex_of(path) + " x" + testing::hex_of(pattern) + " " +
             kModes[mode] + (crlf ? " crlf" : " lf") + " regex\n";
  }
  std::filesystem::remove_all(dir);
  EXPECT_GT(messages, 500u) << "too few messages for the check to mean much";
  const testing::JsonCheckRun run = testing::run_json_check(cases, ZK_PRINTER_JSON_LINES_CHECK);
  if (!run.python_available) GTEST_SKIP() << "python3 is not available: the comparison with Python did not run";
  EXPECT_TRUE(run.passed) << run.output;
}

}  // namespace
}  // namespace zk::printer
