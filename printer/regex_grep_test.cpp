// The standard printer over the regex-backed matcher against GNU grep -E
// (LC_ALL=C, -a): only-matching output with and without line numbers and
// byte offsets, and coloured lines, for random ASCII texts and patterns on
// which leftmost-first and leftmost-longest matching agree, empty matches
// included. Skipped, saying so, when grep is missing. Then multi-line
// search through the real searcher and matcher into each layout, and the
// re-search window reaching past a multi-line event.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "printer/color_spec.h"
#include "printer/print_buffer.h"
#include "printer/standard.h"
#include "printer/testing/sink_events.h"
#include "regexmatcher/matcher.h"
#include "searcher/search.h"

namespace zk::printer {
namespace {

using regexmatcher::RegexBackedConfig;
using regexmatcher::RegexBackedMatcher;
using regexmatcher::RegexBackedMatcherBuilder;
using searcher::LineSearcherConfig;
using testing::drive_lines;
using testing::make_searcher;
using testing::shown;

std::string random_text(std::mt19937_64& random) {
  static const char* const kWords[] = {"ab", "a", "b", "abb", "ba", " ", "x", "xx", "a1b", "-"};
  std::string text;
  const int lines = static_cast<int>(random() % 10);
  for (int line = 0; line < lines; ++line) {
    const int words = static_cast<int>(random() % 6);
    for (int word = 0; word < words; ++word) text += kWords[random() % 10];
    if (line + 1 < lines || random() % 3 != 0) text += '\n';
  }
  return text;
}

std::string run_grep(const std::string& arguments, const std::filesystem::path& out) {
  (void)std::system(("LC_ALL=C grep -a -E " + arguments + " > '" + out.string() + "' 2>/dev/null").c_str());
  std::ifstream in(out, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string print_with_zk(const RegexBackedMatcher& matcher, StandardPrinterBuilder builder, bool line_number,
                          bool ansi, const std::string& text) {
  LineSearcherConfig config;
  config.line_number = line_number;
  const auto searcher = make_searcher(config);
  auto printer = builder.set_with_filename(false).build(ansi ? PrintBuffer::ansi() : PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "f");
  EXPECT_FALSE(drive_lines(searcher, matcher, text, sink).has_value());
  return std::string(printer.writer().inner().text());
}

TEST(RegexPrinterDifferential, OnlyMatchingAndColoursAgainstGrep) {
  if (std::system("LC_ALL=C grep -a -E -e x /dev/null >/dev/null 2>&1; test $? -le 1") != 0) {
    GTEST_SKIP() << "GNU grep is not available";
  }
  const std::vector<std::string> patterns = {"ab+", "x*", "[ab]+", "\\bab", "a.b", "(ab)+", "ba?", "b*", "a[0-9]b"};
  struct Setting {
    const char* options;
    bool line_number;
    bool byte_offset;
  };
  const Setting settings[] = {{"", false, false}, {"-b", false, true}, {"-n", true, false}, {"-n -b", true, true}};
  RegexBackedConfig config;
  config.line_terminator = matcher::LineTerminator();
  // grep's match colour, with its default GREP_COLORS; the line colour is
  // left out, as grep colours no line number without -n.
  const PrinterColors colors = PrinterColors::from_rules(
      {ColorSpecRule::parse("match:fg:red").value(), ColorSpecRule::parse("match:style:bold").value()});
  std::mt19937_64 random(20261226);
  const auto dir =
      std::filesystem::temp_directory_path() / ("zk_printer_regex_" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  const auto input = dir / "in";
  const auto output = dir / "out";
  std::size_t compared = 0;
  for (const std::string& pattern : patterns) {
    auto built = RegexBackedMatcherBuilder::build(config, std::vector<std::string>{pattern});
    ASSERT_TRUE(built.ok()) << pattern;
    const RegexBackedMatcher matcher = std::move(built).value();
    for (int round = 0; round < 12; ++round) {
      const std::string text = random_text(random);
      std::ofstream(input, std::ios::binary) << text;
      const std::string quoted = " -e '" + pattern + "' '" + input.string() + "'";
      for (const Setting& s : settings) {
        const std::string want = run_grep(std::string("-o ") + s.options + quoted, output);
        const std::string got = print_with_zk(
            matcher, StandardPrinterBuilder().set_only_matching(true).set_byte_offset(s.byte_offset), s.line_number,
            false, text);
        EXPECT_EQ(got, want) << "grep -o " << s.options << " '" << pattern << "' over " << shown(text)
                             << "\nexpected " << shown(want) << "\ngot      " << shown(got);
        compared += want.size();
      }
      // Coloured lines: grep ends a coloured match with its erase-line
      // sequence, which the printer does not write, and colours touching
      // matches one by one, where the printer makes them one run: the
      // sequence is dropped and grep's touching runs are joined here.
      std::string want = run_grep("--color=always" + quoted, output);
      for (std::size_t at; (at = want.find("\x1b[K")) != std::string::npos;) want.erase(at, 3);
      for (std::size_t at; (at = want.find("\x1b[01;31m")) != std::string::npos;) want.replace(at, 8, "<");
      for (std::size_t at; (at = want.find("\x1b[m")) != std::string::npos;) want.replace(at, 3, ">");
      for (std::size_t at; (at = want.find("><")) != std::string::npos;) want.erase(at, 2);
      std::string got = print_with_zk(matcher, StandardPrinterBuilder().set_colors(colors), false, true, text);
      for (std::size_t at; (at = got.find("\x1b[0m\x1b[1m\x1b[31m")) != std::string::npos;) got.replace(at, 13, "<");
      for (std::size_t at; (at = got.find("\x1b[0m")) != std::string::npos;) got.replace(at, 4, ">");
      EXPECT_EQ(got, want) << "grep --color=always '" << pattern << "' over " << shown(text) << "\nexpected "
                           << shown(want) << "\ngot      " << shown(got);
      compared += want.size();
    }
  }
  std::filesystem::remove_all(dir);
  EXPECT_GT(compared, 1000u);
}

// Multi-line search through the line searcher and the regex-backed matcher
// into the standard printer: a match over three lines prints one prefixed
// line per line, coloured up to where the match ends, only-matching prints
// one piece per line, and a replacement spans the lines it replaces.
TEST(RegexPrinterMultiLine, SearchedEventsThroughEachLayout) {
  auto built = RegexBackedMatcherBuilder::build(RegexBackedConfig{}, std::vector<std::string>{"o\\nbar\\nb"});
  ASSERT_TRUE(built.ok());
  const RegexBackedMatcher matcher = std::move(built).value();
  LineSearcherConfig config;
  config.line_number = true;
  config.multi_line = true;
  auto searcher = make_searcher(config);
  const std::string text = "x\nfoo\nbar\nbaz\ny\n";
  const PrinterColors colors = PrinterColors::from_rules({ColorSpecRule::parse("match:fg:red").value()});
  struct Row {
    const char* name;
    StandardPrinterBuilder builder;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"default", StandardPrinterBuilder().set_colors(colors).set_column(true),
       "2:3:fo<o>\n3:3:<bar>\n4:3:<b>az\n"},
      {"only matching", StandardPrinterBuilder().set_colors(colors).set_only_matching(true),
       "2:<o>\n3:<bar>\n4:<b>\n"},
      {"replacement", StandardPrinterBuilder().set_replacement(std::string("[$0]")),
       "2:fo[o\n3:bar\n4:b]az\n"},
  };
  for (const Row& row : rows) {
    auto printer = StandardPrinterBuilder(row.builder).set_with_filename(false).build(PrintBuffer::ansi());
    auto sink = printer.sink_with_path(matcher, "m");
    ASSERT_TRUE(searcher.search_slice(matcher, text, sink).ok()) << row.name;
    std::string got(printer.writer().inner().text());
    for (std::size_t at; (at = got.find("\x1b[0m\x1b[31m")) != std::string::npos;) got.replace(at, 9, "<");
    for (std::size_t at; (at = got.find("\x1b[0m")) != std::string::npos;) got.replace(at, 4, ">");
    EXPECT_EQ(got, row.expected) << row.name << ": expected " << shown(row.expected) << ", got " << shown(got);
  }
}

// The re-search of a multi-line event sees up to 128 bytes past it: a
// pattern ending in a word boundary after the line feed matches at the
// event's end because the next line starts with a letter, and so does the
// coloured run; with a space there it would not.
TEST(RegexPrinterMultiLine, LookAheadPastTheEvent) {
  auto built = RegexBackedMatcherBuilder::build(RegexBackedConfig{}, std::vector<std::string>{"o\\n\\b"});
  ASSERT_TRUE(built.ok());
  const RegexBackedMatcher matcher = std::move(built).value();
  LineSearcherConfig config;
  config.multi_line = true;
  auto searcher = make_searcher(config);
  const PrinterColors colors = PrinterColors::from_rules({ColorSpecRule::parse("match:fg:red").value()});
  auto printer = StandardPrinterBuilder().set_colors(colors).set_with_filename(false).build(PrintBuffer::ansi());
  auto sink = printer.sink_with_path(matcher, "m");
  ASSERT_TRUE(searcher.search_slice(matcher, std::string_view("foo\nbar\nzo\n bar\n"), sink).ok());
  EXPECT_EQ(printer.writer().inner().text(), "fo\x1b[0m\x1b[31mo\x1b[0m\n")
      << shown(std::string(printer.writer().inner().text()));
}

}  // namespace
}  // namespace zk::printer
