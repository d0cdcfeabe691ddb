// The standard printer with match positions: coloured runs, only-matching
// and line-per-match output, replacements, over-long lines, trimming and the
// multi-line layouts, as exact bytes through an ANSI writer (match colour
// sequences shown as "<" and ">") and through a plain one; and the
// re-search itself: its window (the line on its own in single-line mode),
// its empty-match rules, its stop at the event's end (a final line without
// terminator keeps the match at its end) and the replacement buffer.
#include "printer/standard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matcher/testing/byte_run_matcher.h"
#include "matcher/testing/literal_matcher.h"
#include "printer/match_collection.h"
#include "printer/print_buffer.h"
#include "printer/testing/sink_events.h"

namespace zk::printer {
namespace {

using matcher::LineTerminator;
using matcher::MatchRange;
using matcher::testing::ByteRunMatcher;
using matcher::testing::LiteralAlternative;
using matcher::testing::LiteralMatcher;
using searcher::LineSearcherConfig;
using testing::drive_lines;
using testing::make_searcher;
using testing::shown;
using testing::TestContextKind;
using testing::TestContextLines;
using testing::TestFinish;
using testing::TestMatchedLines;

PrinterColors match_colors() {
  return PrinterColors::from_rules({ColorSpecRule::parse("match:fg:red").value()});
}

// The ANSI output with the match colour's sequences as "<" and ">".
std::string readable(std::string text) {
  const std::string set = "\x1b[0m\x1b[31m";
  const std::string reset = "\x1b[0m";
  for (std::size_t at; (at = text.find(set)) != std::string::npos;) text.replace(at, set.size(), "<");
  for (std::size_t at; (at = text.find(reset)) != std::string::npos;) text.replace(at, reset.size(), ">");
  return text;
}

template <typename Matcher>
std::string print_text(StandardPrinterBuilder builder, const LineSearcherConfig& config, const Matcher& matcher,
                       const std::string& text, bool ansi) {
  builder.set_colors(match_colors()).set_with_filename(false);
  const auto searcher = make_searcher(config);
  auto printer = builder.build(ansi ? PrintBuffer::ansi() : PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "p");
  const auto error = drive_lines(searcher, matcher, text, sink);
  EXPECT_FALSE(error.has_value()) << error->display();
  return ansi ? readable(std::string(printer.writer().inner().text())) : std::string(printer.writer().inner().text());
}

LineSearcherConfig lines_config(bool line_number = false, std::uint64_t after = 0) {
  LineSearcherConfig config;
  config.line_number = line_number;
  config.after_context = after;
  return config;
}

// A searcher in single- or multi-line mode with `terminator`.
searcher::LineSearcher searcher_for(bool multi_line, LineTerminator terminator) {
  LineSearcherConfig config;
  config.multi_line = multi_line;
  config.line_term = terminator;
  return make_searcher(config);
}

searcher::LineSearcher single_line_searcher() { return searcher_for(false, LineTerminator()); }
searcher::LineSearcher multi_line_searcher() { return searcher_for(true, LineTerminator()); }

struct Row {
  const char* name;
  StandardPrinterBuilder builder;
  LineSearcherConfig config;
  std::vector<std::string> patterns;
  std::string text;
  std::string ansi;
  std::string plain;
};

void check_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const LiteralMatcher matcher = LiteralMatcher::of(row.patterns);
    const std::string ansi = print_text(row.builder, row.config, matcher, row.text, true);
    EXPECT_EQ(ansi, row.ansi) << row.name << " (ANSI) over " << shown(row.text) << ": expected " << shown(row.ansi)
                              << ", got " << shown(ansi);
    const std::string plain = print_text(row.builder, row.config, matcher, row.text, false);
    EXPECT_EQ(plain, row.plain) << row.name << " (plain) over " << shown(row.text) << ": expected "
                                << shown(row.plain) << ", got " << shown(plain);
  }
}

TEST(StandardMatches, SingleLineLayouts) {
  using B = StandardPrinterBuilder;
  LineSearcherConfig crlf = lines_config();
  crlf.line_term = LineTerminator::crlf();
  std::vector<Row> rows = {
      {"touching matches form one run", B(), lines_config(), {"ab"}, "xababy\n", "x<abab>y\n", "xababy\n"},
      {"runs end before the terminator", B(), lines_config(), {"y"}, "xy\nzy", "x<y>\nz<y>\n", "xy\nzy\n"},
      {"column of the first match", B().set_column(true), lines_config(true), {"b"}, "abcb\n", "1:2:a<b>c<b>\n",
       "1:2:abcb\n"},
      {"only matching", B().set_only_matching(true), lines_config(), {"ab"}, "xabyab\n", "<ab>\n<ab>\n",
       "ab\nab\n"},
      {"only matching: offsets and columns of each match",
       B().set_only_matching(true).set_byte_offset(true).set_column(true), lines_config(true), {"ab"},
       "q\nxabyab\n", "2:2:3:<ab>\n2:5:6:<ab>\n", "2:2:3:ab\n2:5:6:ab\n"},
      {"line per match", B().set_line_per_match(true).set_column(true), lines_config(true), {"ab"}, "xabyab\n",
       "1:2:x<ab>yab\n1:5:xaby<ab>\n", "1:2:xabyab\n1:5:xabyab\n"},
      {"CRLF: the terminator is never coloured", B(), crlf, {"o"}, "foo\r\n", "f<oo>\r\n", "foo\r\n"},
      {"CRLF: each only-matching piece ends with CRLF", B().set_only_matching(true), crlf, {"o"}, "fo\r\nxo",
       "<o>\r\n<o>\r\n", "o\r\no\r\n"},
      {"trim", B().set_trim(true), lines_config(), {"foo"}, "\t  foo x\n", "<foo> x\n", "foo x\n"},
      {"context lines are not coloured", B(), lines_config(false, 1), {"foo"}, "foo\nfoo2x\nbar\n",
       "<foo>\n<foo>2x\nbar\n", "foo\nfoo2x\nbar\n"},
      {"replacement of the whole match", B().set_replacement("[$0]"), lines_config(), {"o"}, "foo\nbar\n",
       "f<[o][o]>\n", "f[o][o]\n"},
      {"replacement with only matching", B().set_replacement("<$0>").set_only_matching(true), lines_config(),
       {"ab"}, "xaby\n", "<<ab>>\n", "<ab>\n"},
  };
  check_rows(rows);
}

TEST(StandardMatches, LongLines) {
  using B = StandardPrinterBuilder;
  // "e" with a combining accent, then a flag of two regional indicators.
  const std::string two_clusters = "e\xCC\x81\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
  const std::string long_line = std::string(90, 'x') + "foo" + std::string(106, 'y') + "\n";  // 200 bytes
  std::vector<Row> rows = {
      {"no preview: the notice counts the matches", B().set_max_columns(100), lines_config(), {"foo"}, long_line,
       "[Omitted long line with 1 matches]\n", "[Omitted long line with 1 matches]\n"},
      {"no preview: a context line", B().set_max_columns(100), lines_config(false, 1), {"foo"},
       "foo\n" + long_line.substr(94), "<foo>\n[Omitted long context line]\n", "foo\n[Omitted long context line]\n"},
      {"only matching: only the long match is omitted", B().set_max_columns(4).set_only_matching(true),
       lines_config(), {"aaaaaaaa", "foo"}, "aaaaaaaa foo\n", "[Omitted long matching line]\n<foo>\n",
       "[Omitted long matching line]\nfoo\n"},
      {"preview: the matches left out", B().set_max_columns(3).set_max_columns_preview(true), lines_config(),
       {"e"}, "abcdef\n", "abc [... 1 more match]\n", "abc [... 1 more match]\n"},
      {"preview: a line without matches", B().set_max_columns(3).set_max_columns_preview(true),
       lines_config(false, 1), {"q"}, "q\nabcdef\n", "<q>\nabc [... omitted end of long line]\n",
       "q\nabc [... omitted end of long line]\n"},
      {"preview: none left out is plural", B().set_max_columns(3).set_max_columns_preview(true), lines_config(),
       {"a"}, "abcdef\n", "<a>bc [... 0 more matches]\n", "abc [... 0 more matches]\n"},
      {"preview: colour runs inside the shown part", B().set_max_columns(5).set_max_columns_preview(true),
       lines_config(), {"ba"}, "foo bar baz\n", "foo <b> [... 1 more match]\n", "foo b [... 1 more match]\n"},
      {"preview counts grapheme clusters", B().set_max_columns(2).set_max_columns_preview(true), lines_config(),
       {"z"}, two_clusters + "z\n", two_clusters + " [... 1 more match]\n", two_clusters + " [... 1 more match]\n"},
      {"preview: a limit of 0 shows nothing", B().set_max_columns(0).set_max_columns_preview(true), lines_config(),
       {"a"}, "ab\n", " [... 1 more match]\n", " [... 1 more match]\n"},
      {"the terminator counts towards the limit", B().set_max_columns(3), lines_config(), {"a"}, "abc\nab\n",
       "[Omitted long line with 1 matches]\n<a>b\n", "[Omitted long line with 1 matches]\nab\n"},
      // Without colour the notice is the same: a column limit tracks
      // positions on its own.
      {"no preview, no colour: two matches", B().set_max_columns(5), lines_config(), {"ba"}, "foo bar baz\n",
       "[Omitted long line with 2 matches]\n", "[Omitted long line with 2 matches]\n"},
      // A long matched piece counts only its own match, whose start is
      // shown, with or without colour.
      {"only matching preview: the piece's own match", B().set_max_columns(3).set_max_columns_preview(true)
       .set_only_matching(true), lines_config(), {"abcdef", "e"}, "xe abcdef\n",
       "<e>\n<abc> [... 0 more matches]\n", "e\nabc [... 0 more matches]\n"},
  };
  check_rows(rows);
}

TEST(StandardMatches, OnlyMatchingSkipsEmptyMatches) {
  // Runs of "x", empty runs included: only the non-empty ones are printed,
  // while the statistics count every match.
  const ByteRunMatcher matcher('x');
  auto builder = StandardPrinterBuilder().set_only_matching(true).set_byte_offset(true);
  EXPECT_EQ(print_text(builder, lines_config(true), matcher, "axxb\nqq\nx\n", false), "1:1:xx\n3:8:x\n");
  EXPECT_EQ(print_text(builder, lines_config(true), matcher, "axxb\nqq\nx\n", true), "1:1:<xx>\n3:8:<x>\n");
  auto printer = StandardPrinterBuilder().set_only_matching(true).set_stats(true).build(PrintBuffer::plain());
  const auto searcher = make_searcher(lines_config());
  auto sink = printer.sink_with_path(matcher, "p");
  ASSERT_FALSE(drive_lines(searcher, matcher, std::string_view("axxb\n"), sink).has_value());
  // (0,0), (1,3) and (4,4); the empty match at 3 right after the run is skipped.
  EXPECT_EQ(sink.stats()->matches(), 3u);
}

TEST(StandardMatches, ReplacementOfAGroupThatTookNoPart) {
  const LiteralMatcher matcher({LiteralAlternative{"a", false, "first"}, LiteralAlternative{"b", false, "second"}});
  auto builder = StandardPrinterBuilder().set_replacement("($1|${second}|$3|$nope)");
  EXPECT_EQ(print_text(builder, lines_config(), matcher, "abc\n", false), "(a|||)(|b||)c\n");
}

// A matched multi-line event of `length` bytes at `offset` of `text`.
TestMatchedLines multi_line_event(const std::string& text, std::size_t offset, std::size_t length,
                                  std::optional<std::uint64_t> line_number) {
  return TestMatchedLines{LineTerminator(), std::string_view(text).substr(offset, length), offset, line_number,
                          text, offset, offset + length};
}

std::string print_multi_line(StandardPrinterBuilder builder, const LiteralMatcher& matcher, const std::string& text,
                             std::size_t offset, std::size_t length, bool ansi) {
  LineSearcherConfig config = lines_config(true);
  config.multi_line = true;
  const auto searcher = make_searcher(config);
  builder.set_colors(match_colors()).set_with_filename(false);
  auto printer = builder.build(ansi ? PrintBuffer::ansi() : PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "m");
  EXPECT_TRUE(sink.begin(searcher).value());
  auto matched = sink.matched(searcher, multi_line_event(text, offset, length, std::uint64_t{10}));
  EXPECT_TRUE(matched.ok());
  EXPECT_TRUE(sink.finish(searcher, TestFinish{text.size(), std::nullopt}).ok());
  return ansi ? readable(std::string(printer.writer().inner().text())) : std::string(printer.writer().inner().text());
}

TEST(StandardMatches, MultiLineLayouts) {
  using B = StandardPrinterBuilder;
  struct MultiRow {
    const char* name;
    StandardPrinterBuilder builder;
    std::vector<std::string> patterns;
    std::string ansi;
    std::string plain;
  };
  // One match from line 10 into line 12, then a second one on line 12.
  const std::string text = "foo\nbar\nbaz z\nnext\n";
  const std::vector<MultiRow> rows = {
      {"default: every line carries the first match's column", B().set_column(true), {"oo\nbar\nb", "z"},
       "10:2:f<oo>\n11:2:<bar>\n12:2:<b>a<z> <z>\n", "10:2:foo\n11:2:bar\n12:2:baz z\n"},
      // Columns count from the start of the event, as offsets do.
      {"only matching: one line per piece", B().set_column(true).set_only_matching(true), {"oo\nbar\nb", "z"},
       "10:2:<oo>\n11:2:<bar>\n12:2:<b>\n12:11:<z>\n12:13:<z>\n",
       "10:2:oo\n11:2:bar\n12:2:b\n12:11:z\n12:13:z\n"},
      {"line per match", B().set_column(true).set_line_per_match(true), {"oo\nbar\nb", "z"},
       "10:2:f<oo>\n11:1:<bar>\n12:1:<b>az z\n12:3:ba<z> z\n12:5:baz <z>\n",
       "10:2:foo\n11:1:bar\n12:1:baz z\n12:3:baz z\n12:5:baz z\n"},
      {"line per match, first line only", B().set_line_per_match(true).set_first_line_only_per_match(true),
       {"oo\nbar\nb", "z"}, "10:f<oo>\n12:ba<z> z\n12:baz <z>\n", "10:foo\n12:baz z\n12:baz z\n"},
      {"line per match, first line only, long lines", B().set_line_per_match(true)
       .set_first_line_only_per_match(true).set_max_columns(2), {"oo\nbar\nb", "z"},
       "10:[Omitted long line with 3 matches]\n12:[Omitted long line with 3 matches]\n"
       "12:[Omitted long line with 3 matches]\n",
       "10:[Omitted long line with 3 matches]\n12:[Omitted long line with 3 matches]\n"
       "12:[Omitted long line with 3 matches]\n"},
      {"default with trim and a long line", B().set_trim(true).set_max_columns(4), {"oo\nbar\nb"},
       "10:f<oo>\n11:<bar>\n12:[Omitted long line with 1 matches]\n",
       "10:foo\n11:bar\n12:[Omitted long line with 1 matches]\n"},
  };
  for (const MultiRow& row : rows) {
    const LiteralMatcher matcher = LiteralMatcher::of(row.patterns);
    const std::string ansi = print_multi_line(row.builder, matcher, text, 0, 14, true);
    EXPECT_EQ(ansi, row.ansi) << row.name << " (ANSI): expected " << shown(row.ansi) << ", got " << shown(ansi);
    const std::string plain = print_multi_line(row.builder, matcher, text, 0, 14, false);
    EXPECT_EQ(plain, row.plain) << row.name << " (plain): expected " << shown(row.plain) << ", got "
                                << shown(plain);
  }
}

TEST(StandardMatches, MultiLinePerMatchKeepsEmptyMatches) {
  // An empty match has a line of its own in the per-match layout: the line
  // it starts, also at the start of a later line of the event and at the end
  // of an event without a final terminator.
  using B = StandardPrinterBuilder;
  const B per_match = B().set_column(true).set_line_per_match(true);
  const B first_line = B().set_column(true).set_line_per_match(true).set_first_line_only_per_match(true);
  const LiteralMatcher span_or_line_start({LiteralAlternative{"c\nd", false, ""}, LiteralAlternative{"", true, ""}});
  const std::string lines = "c\nd\ne\n";
  EXPECT_EQ(print_multi_line(first_line, span_or_line_start, lines, 0, 6, false), "10:1:c\n12:1:e\n");
  EXPECT_EQ(print_multi_line(per_match, span_or_line_start, lines, 0, 6, false), "10:1:c\n11:1:d\n12:1:e\n");
  const LiteralMatcher empty = LiteralMatcher::of({""});
  EXPECT_EQ(print_multi_line(first_line, empty, "ab", 0, 2, false), "10:1:ab\n10:2:ab\n10:3:ab\n");
  EXPECT_EQ(print_multi_line(first_line, empty, "ab\n", 0, 3, false), "10:1:ab\n10:2:ab\n10:3:ab\n");
}

TEST(StandardMatches, MatchesPastTheEventAreClamped) {
  // In multi-line mode the window reaches past the event "foo\n", and the
  // match "o\nb" runs into the next line: it is kept, ending at the event's
  // end, and the replacement does not abort.
  const std::string text = "foo\nbar\n";
  const LiteralMatcher matcher = LiteralMatcher::of({"o\nb"});
  std::vector<MatchRange> positions;
  ASSERT_TRUE(find_match_positions(multi_line_searcher(), matcher, text, 0, 4, positions).ok());
  EXPECT_EQ(positions, (std::vector<MatchRange>{MatchRange(2, 4)}));
  ReplacementBuffer<LiteralMatcher> buffer;
  ASSERT_TRUE(buffer.replace_in_range(multi_line_searcher(), matcher, text, 0, 4, "[$0]").ok());
  const auto replaced = buffer.result();
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(replaced->bytes, "fo[o\nb]");
  EXPECT_EQ(std::vector<MatchRange>(replaced->ranges.begin(), replaced->ranges.end()),
            (std::vector<MatchRange>{MatchRange(2, 7)}));
  const std::string printed =
      print_multi_line(StandardPrinterBuilder().set_replacement("[$0]"), matcher, text, 0, 4, false);
  EXPECT_EQ(printed, "10:fo[o\n11:b]\n") << shown(printed);
}

TEST(StandardMatches, RecordedPositions) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t start;
    std::size_t end;
    bool multi_line;
    std::vector<MatchRange> expected;
  };
  const ByteRunMatcher runs('a');
  const std::vector<Case> cases = {
      {"empty runs, the one right after a run skipped", "baaac\n", 0, 6, false,
       {MatchRange(0, 0), MatchRange(1, 4), MatchRange(5, 5)}},
      {"a range inside the buffer", "aa\nbaa\nc", 3, 7, false, {MatchRange(0, 0), MatchRange(1, 3)}},
      {"multi-line: none at the range end", "ba\nab", 0, 3, true, {MatchRange(0, 0), MatchRange(1, 2)}},
  };
  for (const Case& c : cases) {
    std::vector<MatchRange> got;
    const auto searcher = searcher_for(c.multi_line, LineTerminator());
    ASSERT_TRUE(find_match_positions(searcher, runs, c.bytes, c.start, c.end, got).ok());
    std::string described;
    for (const MatchRange& m : got) described += m.debug() + " ";
    EXPECT_EQ(got, c.expected) << c.name << " over " << shown(c.bytes) << ": got " << described;
  }
  // A match starting exactly at the range end is not recorded, although the
  // multi-line window holds it.
  const LiteralMatcher foo = LiteralMatcher::of({"foo"});
  std::vector<MatchRange> got;
  ASSERT_TRUE(find_match_positions(multi_line_searcher(), foo, std::string_view("foo\nfoo\n"), 0, 4, got).ok());
  EXPECT_EQ(got, (std::vector<MatchRange>{MatchRange(0, 3)}));
  // A failing matcher's message comes back as the sink's error.
  const LiteralMatcher failing = LiteralMatcher::of({"foo"}).fail_with("engine gave up");
  auto failed = find_match_positions(single_line_searcher(), failing, std::string_view("foo\n"), 0, 4, got);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().display(), "engine gave up");
}

TEST(StandardMatches, AFinalLineWithoutTerminatorHasTheSameMatches) {
  // The match at the end of the input's last line counts whether or not a
  // terminator follows, in single- and multi-line mode, in the positions
  // and in the replacement.
  struct Case {
    const char* name;
    bool byte_run;  // runs of 'a'; otherwise the empty literal
    std::string line;
    std::vector<MatchRange> expected;
    std::string replaced;
  };
  const std::vector<Case> cases = {
      {"runs of a, none in the line", true, "xb", {MatchRange(0, 0), MatchRange(1, 1), MatchRange(2, 2)},
       "[]x[]b[]"},
      {"the empty pattern", false, "ab", {MatchRange(0, 0), MatchRange(1, 1), MatchRange(2, 2)}, "[]a[]b[]"},
      {"a run up to the end: the empty match after it stays skipped", true, "ba",
       {MatchRange(0, 0), MatchRange(1, 2)}, "[]b[a]"},
  };
  const ByteRunMatcher runs('a');
  const LiteralMatcher empty = LiteralMatcher::of({""});
  for (const Case& c : cases) {
    for (const bool multi_line : {false, true}) {
      for (const std::string& text : {c.line, c.line + "\n"}) {
        const auto searcher = searcher_for(multi_line, LineTerminator());
        std::vector<MatchRange> got;
        ReplacementBuffer<ByteRunMatcher> run_buffer;
        ReplacementBuffer<LiteralMatcher> empty_buffer;
        std::string replaced;
        if (c.byte_run) {
          ASSERT_TRUE(find_match_positions(searcher, runs, text, 0, text.size(), got).ok());
          ASSERT_TRUE(run_buffer.replace_in_range(searcher, runs, text, 0, text.size(), "[$0]").ok());
          replaced = std::string(run_buffer.result()->bytes);
        } else {
          ASSERT_TRUE(find_match_positions(searcher, empty, text, 0, text.size(), got).ok());
          ASSERT_TRUE(empty_buffer.replace_in_range(searcher, empty, text, 0, text.size(), "[$0]").ok());
          replaced = std::string(empty_buffer.result()->bytes);
        }
        std::string described;
        for (const MatchRange& m : got) described += m.debug() + " ";
        EXPECT_EQ(got, c.expected) << c.name << " over " << shown(text) << (multi_line ? " (multi-line)" : "")
                                   << ": got " << described;
        // Where multi-line search is in effect (runs of a never match the
        // terminator, so they are searched line by line) the replaced bytes
        // keep the event's terminator.
        const bool keeps_terminator = multi_line && !c.byte_run && text != c.line;
        const std::string want = keeps_terminator ? c.replaced + "\n" : c.replaced;
        EXPECT_EQ(replaced, want) << c.name << " over " << shown(text) << (multi_line ? " (multi-line)" : "");
      }
    }
  }
  // A multi-line event that ends with its terminator at the buffer's end
  // does not take the empty match after it.
  std::vector<MatchRange> got;
  ASSERT_TRUE(find_match_positions(multi_line_searcher(), empty, std::string_view("b\n"), 0, 2, got).ok());
  EXPECT_EQ(got, (std::vector<MatchRange>{MatchRange(0, 0), MatchRange(1, 1)}));
  // Nor does an event that ends before the buffer does.
  ASSERT_TRUE(find_match_positions(multi_line_searcher(), empty, std::string_view("bb"), 0, 1, got).ok());
  EXPECT_EQ(got, (std::vector<MatchRange>{MatchRange(0, 0)}));
}

TEST(StandardMatches, AFinalLoneCrEndsTheLineUnderCrlf) {
  // Under CRLF only LF ends a line, so a last line ending in a lone CR ends
  // the input there: the spot after that CR lies past the line, as the
  // searcher judges it, and no match starting there belongs to the event,
  // in single- and multi-line mode. The spot before the CR still counts.
  const LiteralMatcher empty = LiteralMatcher::of({""});
  const std::vector<MatchRange> before_cr = {MatchRange(0, 0), MatchRange(1, 1), MatchRange(2, 2)};
  for (const bool multi_line : {false, true}) {
    const auto searcher = searcher_for(multi_line, LineTerminator::crlf());
    const char* mode = multi_line ? " (multi-line)" : "";
    std::vector<MatchRange> got;
    ASSERT_TRUE(find_match_positions(searcher, empty, std::string_view("ab\r\ncd\r"), 4, 7, got).ok());
    EXPECT_EQ(got, before_cr) << "a final lone CR" << mode;
    ReplacementBuffer<LiteralMatcher> buffer;
    ASSERT_TRUE(buffer.replace_in_range(searcher, empty, std::string_view("cd\r"), 0, 3, "|").ok());
    ASSERT_TRUE(buffer.result().has_value());
    EXPECT_EQ(buffer.result()->bytes, "|c|d|\r") << "a final lone CR replaced" << mode;
    // Without the CR the match at the end of the last line counts.
    ASSERT_TRUE(find_match_positions(searcher, empty, std::string_view("ab\r\ncd"), 4, 6, got).ok());
    EXPECT_EQ(got, before_cr) << "no CR" << mode;
  }
  // Without CRLF a CR is a byte of the line like any other.
  std::vector<MatchRange> got;
  ASSERT_TRUE(find_match_positions(single_line_searcher(), empty, std::string_view("cd\r"), 0, 3, got).ok());
  EXPECT_EQ(got.size(), 4u);
}

TEST(StandardMatches, OnlyMatchingPrintsNothingForAnEventWithoutMatches) {
  // A matched event that holds no match (an inverted search's line) has
  // no matched part to print; a context line is still printed whole.
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  const auto searcher = make_searcher(lines_config(true));
  auto printer = StandardPrinterBuilder().set_only_matching(true).build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "p");
  const std::string text = "bar\nbaz";
  ASSERT_TRUE(sink.begin(searcher).value());
  ASSERT_TRUE(sink.matched(searcher, testing::matched_at(text, 0, 4, std::uint64_t{1})).value());
  ASSERT_TRUE(sink.matched(searcher, testing::matched_at(text, 4, 3, std::uint64_t{2})).value());
  EXPECT_EQ(printer.writer().inner().text(), "");
}

TEST(StandardMatches, TheReSearchSeesTheLineAsTheSearcherDid) {
  // In single-line mode the searcher matched the line on its own, so an
  // anchor at the line's start holds there although the byte before it is
  // a NUL terminator, not the line byte the anchor looks for.
  const LiteralMatcher anchored({LiteralAlternative{"bar", true, ""}});
  const std::string text = std::string("x\0bar\0", 6);
  const auto searcher = searcher_for(false, LineTerminator::byte(0));
  std::vector<MatchRange> got;
  ASSERT_TRUE(find_match_positions(searcher, anchored, text, 2, 6, got).ok());
  EXPECT_EQ(got, (std::vector<MatchRange>{MatchRange(0, 3)}));
  ReplacementBuffer<LiteralMatcher> buffer;
  ASSERT_TRUE(buffer.replace_in_range(searcher, anchored, text, 2, 6, "[$0]").ok());
  ASSERT_TRUE(buffer.result().has_value());
  EXPECT_EQ(buffer.result()->bytes, "[bar]");
  // In multi-line mode the matcher sees the buffer, as the searcher did.
  const std::string lines = "x\nbar\nxbar\n";
  ASSERT_TRUE(find_match_positions(multi_line_searcher(), anchored, lines, 2, 6, got).ok());
  EXPECT_EQ(got, (std::vector<MatchRange>{MatchRange(0, 3)}));
  ASSERT_TRUE(find_match_positions(multi_line_searcher(), anchored, lines, 6, 11, got).ok());
  EXPECT_EQ(got, (std::vector<MatchRange>{}));
}

TEST(StandardMatches, SearchWindow) {
  const std::string bytes = "line\r\n" + std::string(200, 'z');
  const LiteralMatcher x = LiteralMatcher::of({"x"});
  EXPECT_EQ(event_window(searcher_for(false, LineTerminator::crlf()), x, bytes, 0, 6).haystack, "line");
  EXPECT_EQ(event_window(single_line_searcher(), x, bytes, 0, 6).haystack, "line\r");
  EXPECT_EQ(event_window(multi_line_searcher(), x, bytes, 0, 6).haystack.size(), 6u + kLookAheadLimit);
  EXPECT_EQ(event_window(multi_line_searcher(), x, bytes, 0, 100).haystack.size(), bytes.size());
  // A single-line event is searched on its own; a multi-line one at its own
  // offsets in the buffer.
  const std::string two = "ab\ncd\n";
  const EventWindow single = event_window(single_line_searcher(), x, two, 3, 6);
  EXPECT_EQ(single.haystack, "cd");
  EXPECT_EQ(single.start, 0u);
  EXPECT_EQ(single.end, 3u);
  EXPECT_FALSE(single.takes_match_at_end);
  const EventWindow multi = event_window(multi_line_searcher(), x, two, 3, 6);
  EXPECT_EQ(multi.haystack, two);
  EXPECT_EQ(multi.start, 3u);
  EXPECT_EQ(multi.end, 6u);
  EXPECT_FALSE(multi.takes_match_at_end);
  // An unterminated last line takes the match at its end.
  EXPECT_TRUE(event_window(single_line_searcher(), x, std::string_view("ab\ncd"), 3, 5).takes_match_at_end);
  EXPECT_TRUE(event_window(multi_line_searcher(), x, std::string_view("ab\ncd"), 0, 5).takes_match_at_end);
}

TEST(StandardMatches, ReplacementBuffer) {
  const LiteralMatcher matcher = LiteralMatcher::of({"o"});
  ReplacementBuffer<LiteralMatcher> buffer;
  buffer.clear();
  EXPECT_FALSE(buffer.result().has_value());
  const auto searcher = single_line_searcher();
  ASSERT_TRUE(buffer.replace_in_range(searcher, matcher, std::string_view("foo\n"), 0, 4, "[$0]").ok());
  ASSERT_TRUE(buffer.result().has_value());
  EXPECT_EQ(buffer.result()->bytes, "f[o][o]");
  EXPECT_EQ(std::vector<MatchRange>(buffer.result()->ranges.begin(), buffer.result()->ranges.end()),
            (std::vector<MatchRange>{MatchRange(1, 4), MatchRange(4, 7)}));
  // No match: no result, and the caller prints the event's own bytes.
  ASSERT_TRUE(buffer.replace_in_range(searcher, matcher, std::string_view("xyz\n"), 0, 4, "[$0]").ok());
  EXPECT_FALSE(buffer.result().has_value());
  buffer.clear();
  EXPECT_FALSE(buffer.result().has_value());
}

TEST(StandardMatches, ColumnWithoutAMatchInTheEvent) {
  // An event holding no match (as under inverted matching) has no column
  // field and takes the plain layout.
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  const auto searcher = make_searcher(lines_config(true));
  auto printer = StandardPrinterBuilder().set_column(true).build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "p");
  const std::string text = "bar\n";
  ASSERT_TRUE(sink.begin(searcher).value());
  ASSERT_TRUE(sink.matched(searcher, testing::matched_at(text, 0, 4, std::uint64_t{1})).value());
  EXPECT_EQ(printer.writer().inner().text(), "p:1:bar\n");
}

}  // namespace
}  // namespace zk::printer
