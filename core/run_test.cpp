// The exit-status rule as a table; the statistics summary in both forms
// (the JSON message read back by Python's json module, which must see the
// keys in their fixed order); the nothing-searched warning with messages on
// and off.
#include "core/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cli/messages.h"
#include "core/summary.h"
#include "platform/testing/capture_stderr.h"
#include "platform/testing/scratch_directory.h"
#include "printer/print_buffer.h"

namespace zk::core {
namespace {

TEST(PrintDocument, TrailingWhiteSpaceBecomesOneLineEnd) {
  struct Row {
    std::string text, printed;
  };
  const Row rows[] = {
      {"text", "text\n"},
      {"text\n\n\n", "text\n"},
      {"text \t\r\n\v\f", "text\n"},
      // NO-BREAK SPACE, EM SPACE and LINE SEPARATOR are White_Space too.
      {"text\u00a0\u2003\u2028\n", "text\n"},
      {" lead\nmiddle  \nend\n\n", " lead\nmiddle  \nend\n"},
      {"", "\n"},
  };
  for (const Row& row : rows) {
    // The capture helper hands back only the printed text, so the result of the write leaves the
    // lambda through this variable. It starts false, so a lambda that never ran would fail the
    // check below.
    bool ok = false;
    EXPECT_EQ(platform::testing::capture_stdout([&] { ok = print_document(row.text).ok(); }), row.printed)
        << "for " << ::testing::PrintToString(row.text);
    EXPECT_TRUE(ok);
  }
}

TEST(ExitStatus, Table) {
  struct Row {
    bool matched, quiet, errored;
    ExitStatus status;
  };
  // The eight rows are all the combinations of the three flags, so a change to the rule shows up
  // in at least one of them.
  const Row rows[] = {
      {true, false, false, 0}, {true, true, false, 0},  {true, true, true, 0},    {true, false, true, 2},
      {false, false, true, 2}, {false, true, true, 2},  {false, false, false, 1}, {false, true, false, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(exit_status(row.matched, row.quiet, row.errored), row.status)
        << "matched " << row.matched << ", quiet " << row.quiet << ", errored " << row.errored;
  }
}

printer::SearchStats sample_stats() {
  printer::SearchStats stats;
  stats.add_matches(7);
  stats.add_matched_lines(5);
  stats.add_searches_with_match(2);
  stats.add_searches(3);
  stats.add_bytes_printed(120);
  stats.add_bytes_searched(4096);
  // Seconds and nanoseconds: 1 s and 250000000 ns appear as "1.250000" in the text summary and
  // "1.250000s" in the JSON.
  stats.add_search_time({1, 250000000});
  return stats;
}

TEST(StatsSummary, TextLineByLine) {
  // The last argument is the total time, kept apart from the search time in the statistics: 2 s
  // and 5000 ns, which is 5 microseconds, prints as "2.000005 seconds".
  const std::string text = stats_summary_text(flags::SearchMode::Count, sample_stats(), {2, 5000});
  EXPECT_EQ(text,
            "\n"
            "7 matches\n"
            "5 matched lines\n"
            "2 files contained matches\n"
            "3 files searched\n"
            "120 bytes printed\n"
            "4096 bytes searched\n"
            "1.250000 seconds spent searching\n"
            "2.000005 seconds\n");
}

TEST(StatsSummary, WrittenInOnePieceWithTheTotalTimeMeasuredFromTheStart) {
  printer::PrintBuffer buffer = printer::PrintBuffer::plain();
  const auto start = SummaryClock::now();
  // The elapsed time differs from run to run, so only the beginning and the end of the text are
  // compared.
  ASSERT_TRUE(write_stats_summary(flags::SearchMode::Standard, sample_stats(), start, buffer).ok());
  const std::string text(buffer.text());
  EXPECT_TRUE(text.starts_with("\n7 matches\n")) << text;
  EXPECT_TRUE(text.ends_with(" seconds\n")) << text;
}

TEST(StatsSummary, JsonReadByPython) {
  // Starts the interpreter on an empty program first, so a machine without python3 skips the test
  // instead of failing it.
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
  const std::string text = stats_summary_text(flags::SearchMode::JSON, sample_stats(), {2, 5000});
  ASSERT_TRUE(text.ends_with("}\n")) << text;
  EXPECT_EQ(text.find(' '), std::string::npos) << "compact JSON holds no blank: " << text;
  // The first line end found must also be the last character, which rules out one inside the
  // message.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;

  platform::testing::ScratchDirectory dir("run_summary_json");
  ASSERT_TRUE(dir.write_file("summary.json", text));
  // Prints the keys of every object in document order, then the values
  // that matter; any difference from the expected lines is the failure.
  const std::string script = dir / "check.py";
  {
    // The enclosing block closes the stream, and so writes out the script, before python3 opens
    // the file.
    std::ofstream out(script);
    // The hook runs as each object is completed, so inner objects print before the ones around
    // them. The expected lines therefore start with the keys of the elapsed time inside stats,
    // then stats itself, elapsed_total and data, and end with the outermost "type,data".
    out << "import json, sys\n"
           "def keys(pairs):\n"
           "    print(','.join(k for k, _ in pairs))\n"
           "    return dict(pairs)\n"
           "m = json.load(open(sys.argv[1]), object_pairs_hook=keys)\n"
           "d = m['data']\n"
           "print(d['stats']['matches'], d['stats']['elapsed']['human'], d['elapsed_total']['secs'],\n"
           "      d['elapsed_total']['nanos'], d['elapsed_total']['human'])\n";
  }
  const std::string output = dir / "out.txt";
  // std::system returns only a status, so the script's output is redirected to a file and read
  // back. The quotes keep a path with blanks in one piece.
  const std::string command = "python3 '" + script + "' '" + (dir / "summary.json") + "' > '" + output + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "python3 could not read: " << text;
  std::ifstream in(output);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got,
            "secs,nanos,human\n"
            "elapsed,searches,searches_with_match,bytes_searched,bytes_printed,matched_lines,matches\n"
            "secs,nanos,human\n"
            "stats,elapsed_total\n"
            "type,data\n"
            "7 1.250000s 2 5000 2.000005s\n")
      << "for the message " << text;
}

TEST(NothingSearched, SetsTheFlagAndPrintsOnlyWithMessages) {
  // The first round has messages off: standard error must stay empty while the error flag is still
  // raised. The second round turns them on and expects the exact text.
  cli::set_messages_enabled(false);
  EXPECT_EQ(platform::testing::capture_stderr([] { report_nothing_searched(); }), "");
  EXPECT_TRUE(cli::errored());
  cli::set_messages_enabled(true);
  EXPECT_EQ(platform::testing::capture_stderr([] { report_nothing_searched(); }),
            "zk: No files were searched, which means zarnok probably applied a filter you didn't expect.\n"
            "Running with --debug will show why files are being skipped.\n");
  // The setting is process-wide, so it is switched off again for tests that run later in the same
  // process.
  cli::set_messages_enabled(false);
}

}  // namespace
}  // namespace zk::core
