// The standard printer's plain output: builder defaults and sharing, the
// prefix fields and separators, headings and the separator between files,
// context breaks, the maximum count with after-context, binary notices,
// statistics and the line-range helpers, as exact bytes.
#include "printer/standard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matcher/testing/literal_matcher.h"
#include "platform/descriptor.h"
#include "printer/print_buffer.h"
#include "printer/stdout_stream.h"
#include "printer/testing/sink_events.h"

namespace zk::printer {
namespace {

using matcher::LineTerminator;
using matcher::testing::LiteralMatcher;
using searcher::BinaryPolicy;
using searcher::LineSearcherConfig;
using testing::drive_lines;
using testing::make_searcher;
using testing::TestContextKind;
using testing::TestContextLines;
using testing::TestFinish;
using testing::TestMatchedLines;

using testing::File;
using testing::shown;

// Prints `files` in order through one printer built from `builder` over a
// plain print buffer and returns everything written.
std::string print_files(const StandardPrinterBuilder& builder, const LineSearcherConfig& config,
                        const std::vector<std::string>& patterns, const std::vector<File>& files) {
  // One printer and one buffer serve the whole list, while each file gets its own sink. Anything
  // that depends on earlier files, such as the separator between files, therefore has to be
  // remembered by the printer and not by the sink.
  const auto searcher = make_searcher(config);
  const LiteralMatcher matcher = LiteralMatcher::of(patterns);
  auto printer = builder.build(PrintBuffer::plain());
  for (const File& file : files) {
    auto sink = printer.sink_with_path(matcher, file.path);
    const auto error = drive_lines(searcher, matcher, file.contents, sink);
    // The function returns a value, so the fatal ASSERT form, which needs a void function, cannot
    // be used here. The streamed message is evaluated only on failure, so error is not
    // dereferenced when it is empty.
    EXPECT_FALSE(error.has_value()) << error->display();
  }
  // The text is copied into a string because the printer and its buffer are destroyed on return.
  return std::string(printer.writer().inner().text());
}

LineSearcherConfig with_lines(bool line_number, std::uint64_t before = 0, std::uint64_t after = 0) {
  LineSearcherConfig config;
  config.line_number = line_number;
  config.before_context = before;
  config.after_context = after;
  return config;
}

TEST(StandardPrinter, LayoutsAsExactBytes) {
  struct Row {
    const char* name;
    StandardPrinterBuilder builder;
    LineSearcherConfig config;
    std::vector<File> files;
    std::string expected;
  };
  const std::vector<File> two = {{"a/x.txt", "one\nfoo 1\nthree\n"}, {"b.txt", "foo 2\nlast"}};
  const std::vector<File> ctx = {{"c", "l1\nl2\nfoo\nl4\nl5\nl6\nl7\nfoo\nl9\n"}};
  std::vector<Row> rows;
  rows.push_back({"defaults", StandardPrinterBuilder(), with_lines(false), two,
                  "a/x.txt:foo 1\nb.txt:foo 2\n"});
  rows.push_back({"line numbers", StandardPrinterBuilder(), with_lines(true), two,
                  "a/x.txt:2:foo 1\nb.txt:1:foo 2\n"});
  rows.push_back({"no file name, byte offsets", StandardPrinterBuilder().set_with_filename(false).set_byte_offset(true),
                  with_lines(true), two, "2:4:foo 1\n1:0:foo 2\n"});
  // Columns count from 1: the first "foo" is at index 1 of the line, which gives 2. The second
  // "foo" on the line adds no field and no extra output line.
  rows.push_back({"column of the first match", StandardPrinterBuilder().set_column(true), with_lines(true),
                  {{"a/x.txt", "one\nxfoo foo\n"}}, "a/x.txt:2:2:xfoo foo\n"});
  rows.push_back({"context with separators", StandardPrinterBuilder(), with_lines(true, 1, 1), ctx,
                  "c-2-l2\nc:3:foo\nc-4-l4\n--\nc-7-l7\nc:8:foo\nc-9-l9\n"});
  // Context lines report the offset of their own start: l2 is at 3 and l7 at 19. The dash follows
  // them as the field separator, while matched lines use the colon.
  rows.push_back({"context byte offsets", StandardPrinterBuilder().set_byte_offset(true), with_lines(false, 1, 0),
                  ctx, "c-3-l2\nc:6:foo\n--\nc-19-l7\nc:22:foo\n"});
  // An absent separator differs from an empty one. Here nothing is written between the groups; in
  // the next row the empty string still gets its line terminator and shows as a blank line.
  rows.push_back({"no context separator", StandardPrinterBuilder().set_context_separator(std::nullopt),
                  with_lines(false, 0, 1), ctx, "c:foo\nc-l4\nc:foo\nc-l9\n"});
  rows.push_back({"empty context separator", StandardPrinterBuilder().set_context_separator(std::string()),
                  with_lines(false, 0, 1), ctx, "c:foo\nc-l4\n\nc:foo\nc-l9\n"});
  // The field separators replace the mark after both the path and the line number. The "--" line
  // between groups is a separate setting and stays as it was.
  rows.push_back({"other field separators",
                  StandardPrinterBuilder().set_field_match_separator("=>").set_field_context_separator("~"),
                  with_lines(true, 1, 0), ctx, "c~2~l2\nc=>3=>foo\n--\nc~7~l7\nc=>8=>foo\n"});
  // The file "none" has no match, so it gets neither a heading nor a separator. The empty search
  // separator yields a single blank line between the output of "a" and "b".
  rows.push_back({"heading with search separator",
                  StandardPrinterBuilder().set_heading(true).set_search_separator(std::string("")), with_lines(true),
                  {{"a", "foo\n"}, {"none", "bar\n"}, {"b", "x\nfoo\n"}}, "a\n1:foo\n\nb\n2:foo\n"});
  // The separator is written before a file's output only when an earlier file has printed
  // something. "n" prints nothing, so "a" starts without one.
  rows.push_back({"search separator between files only",
                  StandardPrinterBuilder().set_search_separator(std::string("==")), with_lines(false),
                  {{"n", "bar\n"}, {"a", "foo\n"}, {"b", "foo\n"}}, "a:foo\n==\nb:foo\n"});
  // The literal is split after the NUL because "\01" would be read as a single octal escape. The
  // explicit length of 8 is needed since construction from a plain literal would stop at the NUL.
  rows.push_back({"path terminator inline", StandardPrinterBuilder().set_path_terminator(std::uint8_t{0}),
                  with_lines(true), {{"p", "foo\n"}}, std::string("p\0" "1:foo\n", 8)});
  // With a heading, the terminator takes the place of the line break after the path, so the bytes
  // equal those of the inline row above.
  rows.push_back({"path terminator heading",
                  StandardPrinterBuilder().set_path_terminator(std::uint8_t{0}).set_heading(true), with_lines(true),
                  {{"p", "foo\n"}}, std::string("p\0" "1:foo\n", 8)});
  rows.push_back({"path separator replaces only slashes",
                  StandardPrinterBuilder().set_path_separator(std::uint8_t{'|'}), with_lines(false),
                  {{"d/e\\f/g", "foo\n"}}, "d|e\\f|g:foo\n"});
  rows.push_back({"trim", StandardPrinterBuilder().set_trim(true), with_lines(false), {{"t", "\t  foo x\n"}},
                  "t:foo x\n"});
  rows.push_back({"last line gets a terminator", StandardPrinterBuilder(), with_lines(false),
                  {{"t", "a\nfoo"}}, "t:foo\n"});
  rows.push_back({"max count 0", StandardPrinterBuilder().set_max_count(0), with_lines(false), two, ""});
  rows.push_back({"max count 1 with after-context", StandardPrinterBuilder().set_max_count(1),
                  with_lines(true, 0, 2), {{"m", "foo\nfoo\nx\ny\nfoo\n"}}, "m:1:foo\nm:2:foo\nm-3-x\n"});
  rows.push_back({"max count 2", StandardPrinterBuilder().set_max_count(2), with_lines(false),
                  {{"m", "foo\nfoo\nfoo\n"}}, "m:foo\nm:foo\n"});
  // Each row builds a fresh printer, so no separator state leaks from one row to the next. The row
  // name goes in the message because all rows fail at the same source line.
  for (const Row& row : rows) {
    const std::string got = print_files(row.builder, row.config, {"foo"}, row.files);
    EXPECT_EQ(got, row.expected) << row.name << ": expected " << shown(row.expected) << ", got " << shown(got);
  }
}

TEST(StandardPrinter, TrimKeepsTerminatorBytes) {
  LineSearcherConfig config;
  // A tab is both blank space and the line terminator here, so trimming has to stop at it or a
  // line would lose its ending.
  config.line_term = LineTerminator::byte('\t');
  const std::string got =
      print_files(StandardPrinterBuilder().set_trim(true), config, {"foo"}, {{"t", "\t  foo\t"}});
  // The line "\t" holds no match; the line "  foo\t" is printed without its
  // leading spaces.
  EXPECT_EQ(got, "t:foo\t") << shown(got);
  // The first byte is already the terminator, so start stays at 0 even though a tab would
  // otherwise be trimmed.
  std::size_t start = 0;
  trim_leading_ascii_space("\tx", LineTerminator::byte('\t'), start, 2);
  EXPECT_EQ(start, 0u);
  start = 0;
  // Under CRLF the carriage return belongs to the terminator: only the space at index 0 is skipped
  // and start becomes 1.
  trim_leading_ascii_space(" \r\n", LineTerminator::crlf(), start, 3);
  EXPECT_EQ(start, 1u);
}

TEST(StandardPrinter, TrimLineEnd) {
  struct Row {
    std::string bytes;
    LineTerminator terminator;
    std::size_t end;
  };
  // CRLF mode strips "\r\n" as a pair and also accepts a bare "\n". The default mode strips only
  // "\n", so "ab\r\n" goes from 4 to 3 and keeps its carriage return. A line without a terminator
  // is unchanged, and a lone "\n" becomes an empty range.
  const Row rows[] = {
      {"ab\n", LineTerminator(), 2},        {"ab", LineTerminator(), 2},
      {"ab\r\n", LineTerminator::crlf(), 2}, {"ab\n", LineTerminator::crlf(), 2},
      {"ab\r\n", LineTerminator(), 3},      {std::string("ab\0", 3), LineTerminator::byte(0), 2},
      {"\n", LineTerminator(), 0},
  };
  for (const Row& row : rows) {
    std::size_t start = 0;
    std::size_t end = row.bytes.size();
    trim_line_end(row.bytes, row.terminator, start, end);
    EXPECT_EQ(end, row.end) << shown(row.bytes);
  }
}

TEST(StandardPrinter, CrlfTerminators) {
  LineSearcherConfig config = with_lines(false, 0, 1);
  config.line_term = LineTerminator::crlf();
  // The configured terminator also ends the lines the printer makes itself: the "--" break, which
  // stands for the skipped y, and the last "foo", which has no terminator in the input.
  const std::string got = print_files(StandardPrinterBuilder(), config, {"foo"},
                                      {{"w", "foo\r\nx\r\ny\r\nfoo"}});
  EXPECT_EQ(got, "w:foo\r\nw-x\r\n--\r\nw:foo\r\n") << shown(got);
}

TEST(StandardPrinter, ColouredPrefixFieldsMatchesAndUncountedSequences) {
  const PrinterColors colors = PrinterColors::from_rules(default_color_rules());
  auto printer = StandardPrinterBuilder().set_colors(colors).set_stats(true).build(PrintBuffer::ansi());
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  const auto searcher = make_searcher(with_lines(true));
  auto sink = printer.sink_with_path(matcher, "p");
  ASSERT_FALSE(drive_lines(searcher, matcher, std::string_view("foo\n"), sink).has_value());
  // Each coloured field is a reset, its colour codes, the text and another reset. The separators
  // between fields and the final line break carry no colour.
  const std::string expected = "\x1b[0m\x1b[36mp\x1b[0m:\x1b[0m\x1b[32m1\x1b[0m:\x1b[0m\x1b[1m\x1b[31mfoo\x1b[0m\n";
  EXPECT_EQ(printer.writer().inner().text(), expected) << shown(std::string(printer.writer().inner().text()));
  ASSERT_TRUE(sink.stats().has_value());
  // Only the visible bytes count: "p:1:foo\n" is 8 bytes long, however many bytes the colour
  // sequences add to the buffer.
  EXPECT_EQ(sink.stats()->bytes_printed(), 8u);
}

TEST(StandardPrinter, BuiltPrintersKeepTheirSeparators) {
  StandardPrinterBuilder builder;
  builder.set_context_separator(std::string("##"));
  auto first = builder.build(PrintBuffer::plain());
  auto second = builder.build(PrintBuffer::plain());
  // Changing the builder must give it a new record and not write into the one the printers hold,
  // otherwise both built printers would change too.
  builder.set_context_separator(std::string("@@")).set_field_match_separator("!");
  // The first dereference goes through the shared pointer and the second through the optional. The
  // get() comparison below checks that both printers hold the same object, not merely equal text.
  EXPECT_EQ(**first.config().context_separator, "##");
  EXPECT_EQ(**second.config().context_separator, "##");
  EXPECT_EQ(*second.config().field_match_separator, ":");
  EXPECT_EQ(first.config().context_separator.get(), second.config().context_separator.get());
  EXPECT_EQ(**builder.config().context_separator, "@@");
  // A copy of a printer has its own buffer and counts and shares the records.
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  const auto searcher = make_searcher(with_lines(false));
  auto sink = first.sink_with_path(matcher, "p");
  ASSERT_FALSE(drive_lines(searcher, matcher, std::string_view("foo\n"), sink).has_value());
  // The copy is taken after printing, so it starts with the text already in the buffer and with
  // its count, the 6 bytes of "p:foo\n".
  StandardPrinter<PrintBuffer> copy = first;
  EXPECT_EQ(copy.writer().inner().text(), "p:foo\n");
  EXPECT_EQ(copy.writer().file_count(), 6u);
  EXPECT_EQ(copy.config().context_separator.get(), first.config().context_separator.get());
}

TEST(StandardPrinter, BinaryNotices) {
  struct Row {
    const char* name;
    BinaryPolicy policy;
    bool with_filename;
    std::string contents;
    std::string expected;
  };
  // The NUL is at offset 9: two lines of 4 bytes, then "x". The second "foo" starts at 12, beyond
  // it, so its presence in the output tells whether the search went on. The length is explicit
  // because of the embedded NUL.
  const std::string nul_file = std::string("foo\nbar\nx\0y\nfoo\n", 16);
  // Quit keeps the match printed before the byte and adds a warning; convert prints the notice in
  // place of lines. With no match there is no notice at all. Leaving out the file name also
  // removes it from the notice. In the escaped row the space is at 4 + 1 = 5.
  const Row rows[] = {
      {"quit", BinaryPolicy::quit(0), true, nul_file,
       "b:foo\nb: WARNING: stopped searching binary file after match (found \"\\0\" byte around offset 9)\n"},
      {"quit without file name", BinaryPolicy::quit(0), false, nul_file,
       "foo\nWARNING: stopped searching binary file after match (found \"\\0\" byte around offset 9)\n"},
      {"convert stops at the first event after the byte", BinaryPolicy::convert(0), true, nul_file,
       "b: binary file matches (found \"\\0\" byte around offset 9)\n"},
      {"binary byte, no match", BinaryPolicy::quit(0), true, std::string("bar\n\0", 5), ""},
      {"other binary byte shown escaped", BinaryPolicy::quit(' '), true, "foo\na b\n",
       "b:foo\nb: WARNING: stopped searching binary file after match (found \"\\x20\" byte around offset 5)\n"},
      {"none kind writes no notice", BinaryPolicy::none(), true, nul_file, "b:foo\nb:foo\n"},
  };
  for (const Row& row : rows) {
    LineSearcherConfig config;
    config.binary = row.policy;
    const std::string got = print_files(StandardPrinterBuilder().set_with_filename(row.with_filename), config,
                                        {"foo"}, {{"b", row.contents}});
    EXPECT_EQ(got, row.expected) << row.name << ": expected " << shown(row.expected) << ", got " << shown(got);
  }
}

TEST(StandardPrinter, ConvertNoticeCountsTheStoppingEvent) {
  // The binary byte is reported before any line; the first event stops the
  // file, counts as matched, and the notice follows.
  LineSearcherConfig config;
  config.binary = BinaryPolicy::convert(0);
  // Offset 0 is a real position and must not be mistaken for "no binary byte found". The matching
  // line itself is not printed.
  const std::string got =
      print_files(StandardPrinterBuilder(), config, {"foo"}, {{"c", std::string("\0\nfoo\n", 6)}});
  EXPECT_EQ(got, "c: binary file matches (found \"\\0\" byte around offset 0)\n") << shown(got);
}

TEST(StandardPrinter, Statistics) {
  const auto searcher = make_searcher(with_lines(false));
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  // With a limit of 0 the search is still counted, but no match is recorded and the sink reports
  // none, although the input contains "foo".
  auto printer = StandardPrinterBuilder().set_stats(true).set_max_count(0).build(PrintBuffer::plain());
  {
    auto sink = printer.sink_with_path(matcher, "z");
    ASSERT_FALSE(drive_lines(searcher, matcher, std::string_view("foo\n"), sink).has_value());
    ASSERT_TRUE(sink.stats().has_value());
    EXPECT_EQ(sink.stats()->searches(), 1u);
    EXPECT_EQ(sink.stats()->searches_with_match(), 0u);
    EXPECT_FALSE(sink.has_match());
  }
  auto counting = StandardPrinterBuilder().set_stats(true).build(PrintBuffer::plain());
  const std::string text = "foo\nx\nfoo";
  auto sink = counting.sink_with_path(matcher, "s");
  // The sink is driven by hand in the order a search uses: begin, matched, finish. A true result
  // from begin and matched means the search should carry on.
  ASSERT_TRUE(sink.begin(searcher).value());
  // A multi-line event of three lines counts three matched lines.
  ASSERT_TRUE(sink.matched(searcher, testing::matched_at(text, 0, text.size(), std::nullopt)).value());
  // The 9 given here is the source of bytes_searched; it equals the length of the text.
  ASSERT_TRUE(sink.finish(searcher, TestFinish{9, std::nullopt}).ok());
  EXPECT_EQ(sink.stats()->matched_lines(), 3u);
  EXPECT_EQ(sink.stats()->searches_with_match(), 1u);
  EXPECT_EQ(sink.stats()->bytes_searched(), 9u);
  // With no colours and a single file, the statistics and the writer must agree on the number of
  // bytes written.
  EXPECT_EQ(sink.stats()->bytes_printed(), counting.writer().file_count());
  EXPECT_TRUE(sink.has_match());
  // Without stats the sink keeps none.
  auto plain = StandardPrinterBuilder().build(PrintBuffer::plain());
  EXPECT_FALSE(plain.sink_with_path(matcher, "q").stats().has_value());
}

TEST(StandardPrinter, MultiLineEventsPrintOnePrefixPerLine) {
  LineSearcherConfig config = with_lines(true);
  // The pattern contains a line break, so a match can span lines only in multi-line mode.
  config.multi_line = true;
  const auto searcher = make_searcher(config);
  const LiteralMatcher matcher = LiteralMatcher::of({"o\nb"});
  auto printer = StandardPrinterBuilder().set_byte_offset(true).build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "m");
  const std::string text = "pre\nfoo\nbar\nbaz";
  ASSERT_TRUE(sink.begin(searcher).value());
  // The event starts at byte 4 and is 11 bytes long, so it covers foo, bar and baz up to byte 15.
  // Its line number is given as 10, not the real 2, which shows that the printer counts up from
  // the event's number: 10, 11, 12. Offsets advance by line as 4, 8, 12. The line baz is printed
  // although the match ends in bar, and it gains a terminator.
  ASSERT_TRUE(sink.matched(searcher, testing::matched_at(text, 4, 11, std::uint64_t{10})).value());
  ASSERT_TRUE(sink.finish(searcher, TestFinish{15, std::nullopt}).ok());
  EXPECT_EQ(printer.writer().inner().text(), "m:10:4:foo\nm:11:8:bar\nm:12:12:baz\n");
}

// The broken-pipe signal has to be ignored first, since by default it would end the test process
// before the write could return an error.
TEST(StandardPrinter, WriteErrorsComeBackFromTheSink) {
  // A printer over a stream whose reader has gone.
  platform::ignore_broken_pipe_signal();
  auto pipe = platform::make_pipe();
  ASSERT_TRUE(pipe.ok());
  // Closing the read end before anything is printed makes the first write to the pipe fail.
  platform::close_descriptor(pipe.value().read_end);
  // Line buffering sends the short line to the pipe as soon as it is complete, so the failure
  // appears during the search and not at some later flush.
  auto printer = StandardPrinterBuilder().build(
      StdoutStream(pipe.value().write_end, StdoutStream::Buffering::Line, ColorChoice::Never));
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  const auto searcher = make_searcher(with_lines(false));
  auto sink = printer.sink_with_path(matcher, "p");
  const auto error = drive_lines(searcher, matcher, std::string_view("foo\n"), sink);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), platform::IoErrorKind::BrokenPipe);
  // The test closes the write end itself, as it did the read end.
  platform::close_descriptor(pipe.value().write_end);
}

}  // namespace
}  // namespace zk::printer
