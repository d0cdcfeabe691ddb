// Links in printed output: the standard printer's prefix and heading, the
// summary printer's paths and the path printer's listing, with colour on
// and off, an empty format and a file that is gone, as exact bytes. The
// path printer's separators and terminators are checked here too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "matcher/testing/literal_matcher.h"
#include "printer/color_spec.h"
#include "printer/hyperlink.h"
#include "printer/path_list.h"
#include "printer/print_buffer.h"
#include "printer/standard.h"
#include "printer/summary.h"
#include "printer/testing/sink_events.h"
#include "printer/testing/temp_dir.h"

namespace zk::printer {
namespace {

using matcher::testing::LiteralMatcher;
using testing::shown;

// In the OSC 8 terminal convention a link sequence with an empty target closes the open link. ESC
// and a backslash terminate the sequence.
constexpr std::string_view kEnd = "\x1b]8;;\x1b\\";

// The target goes in as given, without any encoding. Expectations built from a raw `file`
// therefore hold only while the temporary path is already resolved and has no byte that a link
// path escapes.
std::string start(std::string_view link) { return "\x1b]8;;" + std::string(link) + "\x1b\\"; }

// Takes the parsed value without a check, so `text` must be an alias or a format that parses. The
// environment has no host.
HyperlinkSettings format(std::string_view text) {
  return HyperlinkSettings(HyperlinkEnv(), HyperlinkTemplate::parse(text).value());
}

PrinterColors path_in_cyan() {
  return PrinterColors::from_rules({ColorSpecRule::parse("path:fg:cyan").value()});
}

TEST(HyperlinkOutput, StandardPrinterLinksThePrefix) {
  const testing::TempDir dir("zk_link_output_");
  const std::string file = dir.write("x.txt", "one\nfoo 1\n");
  // Line numbers are switched on here because the expected prefixes show `:2`, the number of the
  // matching line.
  const auto searcher = testing::make_searcher([] {
    searcher::LineSearcherConfig config;
    config.line_number = true;
    return config;
  }());
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  struct Case {
    const char* name;
    StandardPrinterBuilder builder;
    PrintBuffer buffer;
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"inline path", StandardPrinterBuilder().set_hyperlink(format("vscode")), PrintBuffer::ansi(), file,
       start("vscode://file" + file + ":2:1") + file + ":2" + std::string(kEnd) + ":foo 1\n"},
      {"heading: the path and, with a line in the format, each prefix",
       StandardPrinterBuilder().set_hyperlink(format("grep+")).set_heading(true), PrintBuffer::ansi(), file,
       start("grep+://" + file + ":1") + file + std::string(kEnd) + "\n" + start("grep+://" + file + ":2") + "2" +
           std::string(kEnd) + ":foo 1\n"},
      {"heading without a line in the format links the heading alone",
       StandardPrinterBuilder().set_hyperlink(format("default")).set_heading(true), PrintBuffer::ansi(), file,
       start("file://" + file) + file + std::string(kEnd) + "\n2:foo 1\n"},
      {"colour off", StandardPrinterBuilder().set_hyperlink(format("vscode")), PrintBuffer::plain(), file,
       file + ":2:foo 1\n"},
      {"empty format", StandardPrinterBuilder(), PrintBuffer::ansi(), file, file + ":2:foo 1\n"},
  };
  // The cases are const, so the output is read back from the printer's writer and not from
  // `c.buffer`.
  for (const Case& c : cases) {
    auto printer = c.builder.build(c.buffer);
    auto sink = printer.sink_with_path(matcher, c.path);
    const auto error = testing::drive_lines(searcher, matcher, "one\nfoo 1\n", sink);
    ASSERT_FALSE(error.has_value()) << error->display();
    EXPECT_EQ(printer.writer().inner().text(), c.expected)
        << c.name << ": got " << shown(printer.writer().inner().text()) << ", expected " << shown(c.expected);
  }
}

TEST(HyperlinkOutput, SummaryPrinterLinksPathsAtLineOne) {
  const testing::TempDir dir("zk_link_output_");
  const std::string file = dir.write("x.txt", "foo\n");
  // This path is never created, so it has no link form and must come out as bare text.
  const std::string gone = (dir.path() / "gone.txt").string();
  const auto searcher = testing::make_searcher({});
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  auto printer = SummaryPrinterBuilder()
                     .set_kind(SummaryKind::PathWithMatch)
                     .set_hyperlink(format("grep+"))
                     .build(PrintBuffer::ansi());
  // Both sinks come from one printer, so the output of the second file follows that of the first
  // in the same buffer.
  for (const std::string& path : {file, gone}) {
    auto sink = printer.sink_with_path(matcher, path);
    const auto error = testing::drive_lines(searcher, matcher, "foo\n", sink);
    ASSERT_FALSE(error.has_value()) << error->display();
  }
  const std::string expected = start("grep+://" + file + ":1") + file + std::string(kEnd) + "\n" + gone + "\n";
  EXPECT_EQ(printer.writer().inner().text(), expected)
      << "got " << shown(printer.writer().inner().text()) << ", expected " << shown(expected);
  // The count covers the last file alone: the bytes of `gone` plus its newline, with nothing
  // carried over from the first sink.
  EXPECT_EQ(printer.writer().file_count(), gone.size() + 1) << "link sequences are not counted";
}

TEST(PathListPrinter, ListsPathsAsExactBytes) {
  const testing::TempDir dir("zk_path_list_");
  const std::string file = dir.write("f.txt", "x");
  const std::string gone = (dir.path() / "gone").string();
  // A colour starts with a reset, so the expected bytes hold two sequences before the path.
  const std::string cyan = "\x1b[0m\x1b[36m";
  const std::string reset = "\x1b[0m";
  struct Case {
    const char* name;
    PathListPrinterBuilder builder;
    PrintBuffer buffer;
    std::vector<std::string> paths;
    std::string expected;
  };
  // The NUL case gives its length, 4, because a string built from the bare literal would stop at
  // the first NUL. With link and colour together, the order is link start, colour, path, reset,
  // link end, and the terminator stays outside the link.
  const std::vector<Case> cases = {
      {"defaults", PathListPrinterBuilder(), PrintBuffer::plain(), {"a/b", "c\\d"}, "a/b\nc\\d\n"},
      {"NUL terminator", PathListPrinterBuilder().set_terminator(0), PrintBuffer::plain(), {"a", "b"},
       std::string("a\0b\0", 4)},
      {"separator byte", PathListPrinterBuilder().set_path_separator('|'), PrintBuffer::plain(), {"a/b/c"},
       "a|b|c\n"},
      {"colour off ignores the format", PathListPrinterBuilder().set_hyperlink(format("default")),
       PrintBuffer::plain(), {file}, file + "\n"},
      {"colour on, link and path colour",
       PathListPrinterBuilder().set_hyperlink(format("default")).set_colors(path_in_cyan()), PrintBuffer::ansi(),
       {file}, start("file://" + file) + cyan + file + reset + std::string(kEnd) + "\n"},
      {"colour on, empty format", PathListPrinterBuilder().set_colors(path_in_cyan()), PrintBuffer::ansi(), {file},
       cyan + file + reset + "\n"},
      {"a file that is gone is printed without a link",
       PathListPrinterBuilder().set_hyperlink(format("default")).set_colors(path_in_cyan()), PrintBuffer::ansi(),
       {gone}, cyan + gone + reset + "\n"},
  };
  for (const Case& c : cases) {
    auto printer = c.builder.build(c.buffer);
    for (const std::string& path : c.paths) ASSERT_TRUE(printer.write(path).ok()) << c.name;
    EXPECT_EQ(printer.writer().text(), c.expected)
        << c.name << ": got " << shown(printer.writer().text()) << ", expected " << shown(c.expected);
  }
}

}  // namespace
}  // namespace zk::printer
