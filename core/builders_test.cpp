// The record's builders over argument vectors: which printer each output
// mode gets (quiet first, JSON included), the line searcher's settings, the
// summary printer's fixed ":" separator, and the worker's settings with the
// preprocessor lookup and its error.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/flags/parser.h"
#include "core/high_args.h"
#include "core/search_worker.h"
#include "platform/testing/scratch_directory.h"
#include "core/testing/worker_inputs.h"

namespace zk::core {
namespace {

using testing::matcher_of;
using testing::TestHaystack;

// Takes the same two steps as a real command line: parse into the low-level record, then derive
// the high-level one. The machine facts are constants and not queried, so the rules that read them
// do not vary with the host.
HighLevelArgs derive(std::vector<std::string> args) {
  flags::LowLevelArgs low;
  auto parsed = flags::FlagParser::get().parse(args, low);
  EXPECT_TRUE(parsed.ok()) << "the arguments should parse: " << ::testing::PrintToString(args);
  auto high = HighLevelArgs::from_low_level(std::move(low), MachineFacts{false, 4});
  if (!high.ok()) ADD_FAILURE() << high.error().display();
  return std::move(high).value();
}

// The search member of the run mode has meaning only for a search run, which the argument vectors
// in these tests all ask for.
SearchMode search_mode(const HighLevelArgs& args) { return args.run_mode.search; }

TEST(BuildPrinter, EachModeGetsItsPrinterAndQuietComesFirst) {
  using Kind = PrinterChoice<printer::PrintBuffer>::Kind;
  using printer::SummaryKind;
  // `summary` is empty for rows whose printer is not a summary printer, which checks that the
  // choice reports no summary kind for them.
  struct Row {
    std::vector<std::string> args;
    Kind kind;
    std::optional<SummaryKind> summary;
  };
  // The last three rows put -q alone, with --json and with -c. They hold because printer_for tests
  // quiet before it looks at the mode; were the order reversed, `-q --json` would give the JSON
  // printer.
  const Row rows[] = {
      {{"foo", "x"}, Kind::Standard, std::nullopt},
      {{"-l", "foo", "x"}, Kind::Summary, SummaryKind::PathWithMatch},
      {{"--files-without-match", "foo", "x"}, Kind::Summary, SummaryKind::PathWithoutMatch},
      {{"-c", "foo", "x"}, Kind::Summary, SummaryKind::Count},
      {{"--count-matches", "foo", "x"}, Kind::Summary, SummaryKind::CountMatches},
      {{"--json", "foo", "x"}, Kind::JSON, std::nullopt},
      {{"-q", "foo", "x"}, Kind::Summary, SummaryKind::Quiet},
      {{"-q", "--json", "foo", "x"}, Kind::Summary, SummaryKind::Quiet},
      {{"-q", "-c", "foo", "x"}, Kind::Summary, SummaryKind::Quiet},
  };
  for (const Row& row : rows) {
    const HighLevelArgs args = derive(row.args);
    auto choice = args.build_printer(search_mode(args), printer::PrintBuffer::plain());
    EXPECT_EQ(choice.kind(), row.kind) << ::testing::PrintToString(row.args);
    EXPECT_EQ(choice.summary_kind(), row.summary) << ::testing::PrintToString(row.args);
  }
}

// -H is needed because a single file is otherwise printed without its name, and then no separator
// would appear. The file has two matching lines, so the expected text is the path, ":" and 2; a
// count that used the field match separator would show "@2".
TEST(BuildPrinter, CountsUseAColonWhateverTheFieldMatchSeparator) {
  platform::testing::ScratchDirectory dir("builders_count");
  ASSERT_TRUE(dir.write_file("f", "foo\nfoo\n"));
  const HighLevelArgs args = derive({"-c", "-H", "--field-match-separator=@", "foo", dir / "f"});
  auto worker = args.build_search_worker(matcher_of("foo"), args.build_searcher(),
                                         args.build_printer(search_mode(args), printer::PrintBuffer::plain()));
  ASSERT_TRUE(worker.ok()) << worker.error().display();
  // The output collects in the print buffer owned by the worker's printer, so it is read back
  // through the worker and not from the result.
  auto result = worker.value().search_into_buffer(TestHaystack{dir / "f"});
  ASSERT_TRUE(result.ok()) << result.error().display();
  EXPECT_EQ(worker.value().printer().writer().text(), dir / "f" + ":2\n");
}

TEST(BuildSearcher, SettingsFollowTheRecord) {
  // `has_encoding` records only whether an encoding was set, not which one.
  struct Row {
    std::vector<std::string> args;
    matcher::LineTerminator terminator;
    bool passthru;
    std::uint64_t before;
    std::uint64_t after;
    bool bom_sniffing;
    bool has_encoding;
  };
  const auto lf = matcher::LineTerminator::byte('\n');
  // The context rows cover the fallback from one-sided to two-sided limits: `-C 2 -A 5` must give
  // 2 and 5, and `-B 1` must leave the other side at 0. With --passthru the 3 of -A must
  // disappear. The encoding rows `none` and `auto` differ only in BOM sniffing.
  const Row rows[] = {
      {{"foo", "x"}, lf, false, 0, 0, true, false},
      {{"--crlf", "foo", "x"}, matcher::LineTerminator::crlf(), false, 0, 0, true, false},
      {{"--null-data", "foo", "x"}, matcher::LineTerminator::byte(0), false, 0, 0, true, false},
      {{"-C", "2", "-A", "5", "foo", "x"}, lf, false, 2, 5, true, false},
      {{"-B", "1", "foo", "x"}, lf, false, 1, 0, true, false},
      {{"-A", "3", "--passthru", "foo", "x"}, lf, true, 0, 0, true, false},
      {{"--encoding", "none", "foo", "x"}, lf, false, 0, 0, false, false},
      {{"--encoding", "auto", "foo", "x"}, lf, false, 0, 0, true, false},
      {{"--encoding", "latin1", "foo", "x"}, lf, false, 0, 0, true, true},
  };
  for (const Row& row : rows) {
    const HighLevelArgs args = derive(row.args);
    const searcher::LineSearcher searcher = args.build_searcher();
    const std::string name = ::testing::PrintToString(row.args);
    EXPECT_EQ(searcher.line_terminator(), row.terminator) << name;
    EXPECT_EQ(searcher.passthru(), row.passthru) << name;
    EXPECT_EQ(searcher.before_context(), row.before) << name;
    EXPECT_EQ(searcher.after_context(), row.after) << name;
    EXPECT_EQ(searcher.bom_sniffing(), row.bom_sniffing) << name;
    EXPECT_EQ(searcher.encoding().has_value(), row.has_encoding) << name;
    // This and the heap limit are the same for each row, because build_searcher sets them to
    // constants without reading the record.
    EXPECT_EQ(searcher.binary_policy(), searcher::BinaryPolicy::none()) << name;
    EXPECT_FALSE(searcher.heap_limit().has_value()) << name;
  }
}

// Builds three workers: one with a preprocessor that exists, one without a preprocessor, and one
// whose preprocessor cannot be found.
TEST(BuildSearchWorker, TakesTheRecordsSettingsAndResolvesThePreprocessor) {
  // `sh` is looked up on the PATH of the test process, so it has to be there. --text is what makes
  // the implicit binary policy none further down.
  const HighLevelArgs text = derive({"--text", "--pre", "sh", "--pre-glob", "*.pdf", "foo", "x"});
  auto worker = text.build_search_worker(matcher_of("foo"), text.build_searcher(),
                                         text.build_printer(search_mode(text), printer::PrintBuffer::plain()));
  ASSERT_TRUE(worker.ok()) << worker.error().display();
  ASSERT_TRUE(worker.value().preprocessor().has_value());
  // Only the end of the resolved path is compared, since the directory that holds `sh` differs
  // between systems.
  EXPECT_TRUE(worker.value().preprocessor()->ends_with("/sh")) << *worker.value().preprocessor();
  EXPECT_FALSE(worker.value().preprocessor_globs().is_empty());
  EXPECT_FALSE(worker.value().search_zip());
  EXPECT_EQ(worker.value().binary_implicit(), searcher::BinaryPolicy::none());
  // worker_for does not set this, so the check covers the worker builder's own choice.
  EXPECT_TRUE(worker.value().command_builder().reads_stderr_async());

  // Without --pre the lookup step must succeed and leave the preprocessor empty. Without --text,
  // --binary or --null-data the two policies differ: quit for implicit and convert for explicit.
  const HighLevelArgs plain = derive({"-z", "foo", "x"});
  auto defaults = plain.build_search_worker(matcher_of("foo"), plain.build_searcher(),
                                            plain.build_printer(search_mode(plain), printer::PrintBuffer::plain()));
  ASSERT_TRUE(defaults.ok());
  EXPECT_FALSE(defaults.value().preprocessor().has_value());
  EXPECT_TRUE(defaults.value().search_zip());
  EXPECT_EQ(defaults.value().binary_implicit(), searcher::BinaryPolicy::quit(0));
  EXPECT_EQ(defaults.value().binary_explicit(), searcher::BinaryPolicy::convert(0));

  // The exact message is compared because the error passes through two conversions in worker_for,
  // and the program's name and the reason must survive both.
  const HighLevelArgs missing = derive({"--pre", "zk-no-such-preprocessor", "foo", "x"});
  auto failed = missing.build_search_worker(matcher_of("foo"), missing.build_searcher(),
                                            missing.build_printer(search_mode(missing), printer::PrintBuffer::plain()));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().display(), "zk-no-such-preprocessor: could not find executable in PATH");
}

}  // namespace
}  // namespace zk::core
