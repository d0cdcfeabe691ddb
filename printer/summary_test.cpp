// The summary printer: count lines, match counts, path lists, quiet mode,
// the binary quit rule (and that statistics never change which files are
// listed), stops at the first match, the missing-path error and outcomes.
#include "printer/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matcher/testing/literal_matcher.h"
#include "printer/print_buffer.h"
#include "printer/search_outcome.h"
#include "printer/testing/sink_events.h"

namespace zk::printer {
namespace {

using matcher::LineTerminator;
using matcher::testing::LiteralMatcher;
using searcher::BinaryPolicy;
using searcher::LineSearcherConfig;
using testing::drive_lines;
using testing::make_searcher;
using testing::TestFinish;

using testing::File;
using testing::shown;

// Checks the summary printer from two sides. Tests about final output pass whole files through
// print_files, where one printer serves a list of files and each file gets its own sink driven
// line by line. Tests about a sink's answers call begin, matched and finish by hand, in that
// order, because a full run would hide whether the sink asked to stop or which error it returned.
// The multi-line tests also feed events by hand, since the line driver does not model that mode.
struct Printed {
  // Output of all files in one string, in the order they were searched.
  std::string text;
  // One entry per file, at the same index as in the file list, even for a file that printed
  // nothing.
  std::vector<SearchOutcome> outcomes;
};

// Builds the printer once and shares it, so the text accumulates across files while counts and
// limits are checked per file.
Printed print_files(const SummaryPrinterBuilder& builder, const LineSearcherConfig& config,
                    const std::vector<std::string>& patterns, const std::vector<File>& files) {
  const auto searcher = make_searcher(config);
  const LiteralMatcher matcher = LiteralMatcher::of(patterns);
  auto printer = builder.build(PrintBuffer::plain());
  Printed printed;
  for (const File& file : files) {
    auto sink = printer.sink_with_path(matcher, file.path);
    const auto error = drive_lines(searcher, matcher, file.contents, sink);
    // An expectation rather than an assertion: a failed file is reported, and the loop still adds
    // its outcome, so indexes stay aligned with the files.
    EXPECT_FALSE(error.has_value()) << error->display();
    // Read only after drive_lines returns, because on success it has called finish, even when the
    // sink stopped the search early.
    printed.outcomes.push_back(outcome_of_sink(sink));
  }
  printed.text = std::string(printer.writer().inner().text());
  return printed;
}

TEST(SummaryPrinter, OutputAsExactBytes) {
  struct Row {
    const char* name;
    SummaryPrinterBuilder builder;
    LineSearcherConfig config;
    std::string expected;
  };
  // File a has three matching lines but four matches, which tells the two count kinds apart. File
  // b has no match, and c/d has a slash in its path and no final line terminator.
  const std::vector<File> files = {{"a", "foo foo\nx\nfoo\nfoo\n"}, {"b", "none\n"}, {"c/d", "foo"}};
  LineSearcherConfig crlf;
  crlf.line_term = LineTerminator::crlf();
  std::vector<Row> rows;
  rows.push_back({"count", SummaryPrinterBuilder(), {}, "a:3\nc/d:1\n"});
  // By default a file with a zero count is left out; turning that off brings back b:0.
  rows.push_back({"count with zeros", SummaryPrinterBuilder().set_exclude_zero(false), {}, "a:3\nb:0\nc/d:1\n"});
  rows.push_back({"count without file names", SummaryPrinterBuilder().set_with_filename(false), {}, "3\n1\n"});
  // Both matches on the first line of a count, so 2 + 1 + 1 gives 4 where the line count is 3.
  rows.push_back({"count matches", SummaryPrinterBuilder().set_kind(SummaryKind::CountMatches), {}, "a:4\nc/d:1\n"});
  // The NUL takes the place of the colon. The explicit length 10 keeps the string from ending at
  // its first NUL, and the split literal keeps "\0" and "3" from being read as one octal escape.
  rows.push_back({"count with a NUL after paths",
                  SummaryPrinterBuilder().set_path_terminator(std::uint8_t{0}), {},
                  std::string("a\0" "3\nc/d\0" "1\n", 10)});
  rows.push_back({"count with another field separator", SummaryPrinterBuilder().set_field_separator("::"), {},
                  "a::3\nc/d::1\n"});
  // The ending comes from the searcher's terminator setting, not from the input, whose lines end
  // in a bare newline.
  rows.push_back({"count with crlf", SummaryPrinterBuilder(), crlf, "a:3\r\nc/d:1\r\n"});
  // The limit applies to each file separately: a stops at 2 of its 3 lines, and c/d still gets its
  // own 1.
  rows.push_back({"count with max count", SummaryPrinterBuilder().set_max_count(2), {}, "a:2\nc/d:1\n"});
  rows.push_back({"files with matches", SummaryPrinterBuilder().set_kind(SummaryKind::PathWithMatch), {},
                  "a\nc/d\n"});
  rows.push_back({"files with matches, crlf", SummaryPrinterBuilder().set_kind(SummaryKind::PathWithMatch), crlf,
                  "a\r\nc/d\r\n"});
  // Here the NUL replaces the line ending too, so the six bytes hold no newline.
  rows.push_back({"files with matches, NUL",
                  SummaryPrinterBuilder().set_kind(SummaryKind::PathWithMatch).set_path_terminator(std::uint8_t{0}),
                  {}, std::string("a\0c/d\0", 6)});
  rows.push_back({"files with matches, path separator",
                  SummaryPrinterBuilder().set_kind(SummaryKind::PathWithMatch).set_path_separator(std::uint8_t{'\\'}),
                  {}, "a\nc\\d\n"});
  // Turning file names off has no effect on this kind, since the path is its whole output.
  rows.push_back({"files with matches without file names",
                  SummaryPrinterBuilder().set_kind(SummaryKind::PathWithMatch).set_with_filename(false), {},
                  "a\nc/d\n"});
  rows.push_back({"files without match", SummaryPrinterBuilder().set_kind(SummaryKind::PathWithoutMatch), {},
                  "b\n"});
  rows.push_back({"quiet", SummaryPrinterBuilder().set_kind(SummaryKind::Quiet), {}, ""});
  for (const Row& row : rows) {
    const Printed printed = print_files(row.builder, row.config, {"foo"}, files);
    // Both strings go through shown because NUL and carriage return bytes would be hard to see in
    // a raw message.
    EXPECT_EQ(printed.text, row.expected) << row.name << ": expected " << shown(row.expected) << ", got "
                                          << shown(printed.text);
  }
}

TEST(SummaryPrinter, OutcomesAndStops) {
  const std::vector<File> files = {{"a", "foo\nfoo\n"}, {"b", "bar\n"}};
  const Printed without = print_files(SummaryPrinterBuilder().set_kind(SummaryKind::PathWithoutMatch), {}, {"foo"},
                                      files);
  ASSERT_EQ(without.outcomes.size(), 2u);
  // The outcome follows the kind, not the pattern: a contains foo and so fails to qualify, while
  // b, without it, reports a match.
  EXPECT_FALSE(without.outcomes[0].has_match);
  EXPECT_TRUE(without.outcomes[1].has_match);
  EXPECT_FALSE(without.outcomes[0].stats.has_value());

  // Without statistics the first match stops the file: it is counted once.
  const auto searcher = make_searcher({});
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  for (SummaryKind kind : {SummaryKind::PathWithMatch, SummaryKind::Quiet}) {
    auto printer = SummaryPrinterBuilder().set_kind(kind).build(PrintBuffer::plain());
    auto sink = printer.sink_with_path(matcher, "a");
    ASSERT_TRUE(sink.begin(searcher).value());
    const std::string text = "foo\nfoo\n";
    // The event covers the first "foo\n" only. An answer of false asks the searcher to stop,
    // although a second matching line remains.
    EXPECT_FALSE(sink.matched(searcher, testing::matched_at(text, 0, 4, std::nullopt)).value())
        << summary_kind_name(kind);
    // With statistics the search goes on.
    auto counting = SummaryPrinterBuilder().set_kind(kind).set_stats(true).build(PrintBuffer::plain());
    auto counting_sink = counting.sink_with_path(matcher, "a");
    ASSERT_TRUE(counting_sink.begin(searcher).value());
    EXPECT_TRUE(counting_sink.matched(searcher, testing::matched_at(text, 0, 4, std::nullopt)).value());
  }

  // Counting matches always keeps statistics; the summary line is not part
  // of the bytes printed.
  const Printed matches = print_files(SummaryPrinterBuilder().set_kind(SummaryKind::CountMatches), {}, {"foo"}, files);
  ASSERT_TRUE(matches.outcomes[0].stats.has_value());
  EXPECT_EQ(matches.outcomes[0].stats->matches(), 2u);
  EXPECT_EQ(matches.outcomes[0].stats->matched_lines(), 2u);
  EXPECT_EQ(matches.outcomes[0].stats->bytes_printed(), 0u);
  // Both four-byte lines were searched, 4 + 4 = 8, so the first match did not end the search.
  EXPECT_EQ(matches.outcomes[0].stats->bytes_searched(), 8u);
  EXPECT_TRUE(matches.outcomes[0].has_match);
  EXPECT_FALSE(matches.outcomes[1].has_match);
}

TEST(SummaryPrinter, KindsThatListPathsNeedOne) {
  const auto searcher = make_searcher({});
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  for (SummaryKind kind : {SummaryKind::PathWithMatch, SummaryKind::PathWithoutMatch}) {
    auto printer = SummaryPrinterBuilder().set_kind(kind).build(PrintBuffer::plain());
    auto sink = printer.sink_without_path(matcher);
    // A missing path is reported by begin, before any line is handed over; creating the sink does
    // not fail.
    auto begun = sink.begin(searcher);
    ASSERT_FALSE(begun.ok());
    EXPECT_EQ(begun.error().display(), "output kind " + std::string(summary_kind_name(kind)) + " requires a file path");
  }
  auto printer = SummaryPrinterBuilder().set_max_count(0).build(PrintBuffer::plain());
  auto sink = printer.sink_without_path(matcher);
  // With a limit of zero, begin succeeds but answers false, so no line needs to be searched. The
  // default count kind also accepts having no path.
  EXPECT_FALSE(sink.begin(searcher).value());
}

TEST(SummaryPrinter, MatcherErrorWhileCountingIsTheSinkError) {
  const auto searcher = make_searcher({});
  LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  // The event is passed by hand below because drive_lines runs the matcher first and would return
  // its own "matcher failed" text before the sink saw the line.
  matcher.fail_with("the matcher failed");
  auto printer = SummaryPrinterBuilder().set_kind(SummaryKind::CountMatches).build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "e");
  ASSERT_TRUE(sink.begin(searcher).value());
  const std::string text = "foo\n";
  auto answer = sink.matched(searcher, testing::matched_at(text, 0, 4, std::nullopt));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().kind(), platform::IoErrorKind::Other);
  EXPECT_EQ(answer.error().display(), "the matcher failed");
}

TEST(SummaryPrinter, MultiLineCountsMatches) {
  LineSearcherConfig config;
  config.multi_line = true;
  const auto searcher = make_searcher(config);
  const LiteralMatcher matcher = LiteralMatcher::of({"o\nf", "x"});
  auto printer = SummaryPrinterBuilder().build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "m");
  const std::string text = "foo\nfoo x\nbar\n";
  ASSERT_TRUE(sink.begin(searcher).value());
  // One event over the first two lines holds two matches: "o\nf" and "x".
  ASSERT_TRUE(sink.matched(searcher, testing::matched_at(text, 0, 10, std::nullopt)).value());
  // The count is checked after finish because a later event could still raise it; 14 is the full
  // length of the text.
  ASSERT_TRUE(sink.finish(searcher, TestFinish{14, std::nullopt}).ok());
  EXPECT_EQ(printer.writer().inner().text(), "m:2\n");
}

// Inverted multi-line matching hands over each line outside the matches as
// its own event, which holds no match: every kind counts it as one line.
TEST(SummaryPrinter, MultiLineInvertedEventCountsItsLine) {
  LineSearcherConfig config;
  config.multi_line = true;
  config.invert_match = true;
  const auto searcher = make_searcher(config);
  // The match covers bytes 0 to 3, within the first two lines, which leaves "b\n" at offset 4 and
  // "c\n" at offset 6 as the inverted events.
  const LiteralMatcher matcher = LiteralMatcher::of({"a\nx"});
  const std::string text = "a\nx\nb\nc\n";
  struct Row {
    SummaryKind kind;
    bool stats;
    const char* printed;
    bool has_match;
  } rows[] = {
      {SummaryKind::Count, false, "m:2\n", true},
      {SummaryKind::Count, true, "m:2\n", true},
      {SummaryKind::PathWithMatch, false, "m\n", true},
      {SummaryKind::PathWithoutMatch, false, "", false},
      {SummaryKind::Quiet, false, "", true},
  };
  for (const Row& row : rows) {
    auto printer = SummaryPrinterBuilder().set_kind(row.kind).set_stats(row.stats).build(PrintBuffer::plain());
    auto sink = printer.sink_with_path(matcher, "m");
    ASSERT_TRUE(sink.begin(searcher).value());
    const bool more = sink.matched(searcher, testing::matched_at(text, 4, 2, std::nullopt)).value();
    // A kind settled by one event may answer false, and then a searcher hands over nothing more
    // before finish. The count rows need both events to reach 2.
    if (more) {
      ASSERT_TRUE(sink.matched(searcher, testing::matched_at(text, 6, 2, std::nullopt)).value());
    }
    ASSERT_TRUE(sink.finish(searcher, TestFinish{8, std::nullopt}).ok());
    const std::string where = std::string(summary_kind_name(row.kind)) + (row.stats ? " with stats" : "");
    EXPECT_EQ(printer.writer().inner().text(), row.printed) << where;
    EXPECT_EQ(outcome_of_sink(sink).has_match, row.has_match) << where;
  }
}

// A file whose binary byte lies beyond the first read, with a match before
// it, searched under the quit policy: the count kinds drop it; listing
// files with a match lists it and quiet mode matches it, with statistics or
// without.
TEST(SummaryPrinter, StatisticsDoNotChangeWhichFilesAreListed) {
  std::string contents = "foo\n";
  // Puts the NUL at offset 4 + 204800 + 1 = 204805. The driver learns of it at the start of that
  // 64 KiB block, 196608, so the foo line is handed over before the binary byte is reported.
  contents += std::string(200 * 1024, 'a') + "\n";
  contents += std::string(1, '\0') + "\n";
  LineSearcherConfig config;
  config.binary = BinaryPolicy::quit(0);
  // Without statistics the search stops at foo and never reaches the binary byte; with them it
  // goes on and the sink is told of it. Both runs must give the same result.
  for (bool stats : {false, true}) {
    const Printed listed = print_files(
        SummaryPrinterBuilder().set_kind(SummaryKind::PathWithMatch).set_stats(stats), config, {"foo"},
        {{"bin", contents}});
    EXPECT_EQ(listed.text, "bin\n") << "stats " << stats;
    EXPECT_TRUE(listed.outcomes[0].has_match) << "stats " << stats;
    const Printed quiet =
        print_files(SummaryPrinterBuilder().set_kind(SummaryKind::Quiet).set_stats(stats), config, {"foo"},
                    {{"bin", contents}});
    EXPECT_TRUE(quiet.outcomes[0].has_match) << "stats " << stats;
    EXPECT_EQ(quiet.text, "");
    const Printed counted =
        print_files(SummaryPrinterBuilder().set_stats(stats), config, {"foo"}, {{"bin", contents}});
    // The match counted before the byte is discarded: no line is printed, not even a partial
    // count, and the outcome is no match.
    EXPECT_EQ(counted.text, "") << "stats " << stats;
    EXPECT_FALSE(counted.outcomes[0].has_match) << "stats " << stats;
  }
}

}  // namespace
}  // namespace zk::printer
