// The search of files by path into the standard, summary and JSON printers:
// the outcome's match flag and statistics, files without a match, a file
// that cannot be opened (its error comes back and nothing is printed), the
// same bytes through the standard output stream as into a print buffer, and
// the binary notices of files the line searcher reads past a first block.
#include "printer/path_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "matcher/testing/literal_matcher.h"
#include "platform/descriptor.h"
#include "platform/file.h"
#include "printer/json_printer.h"
#include "printer/standard.h"
#include "printer/summary.h"

namespace zk::printer {
namespace {

using matcher::testing::LiteralMatcher;

// Writes small files to disk, searches them by path through each kind of printer, and compares
// both the returned outcome and the exact bytes printed. A test builds a line searcher, a matcher
// for "foo" and a printer, runs the search, then reads the text back from the printer's buffer or
// from a pipe. One printer often takes several files in a row; nothing clears its buffer in
// between, so a later comparison covers the output of the earlier searches too. The fixture gives
// each test its own directory, and expected lines are built from the same path string that was
// passed to the search.
class PathSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes running at the same time from sharing, and then
    // deleting, one another's directory.
    dir_ = std::filesystem::temp_directory_path() / ("zk_path_search_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir_);
    // Three lines of 4, 8 and 10 bytes, 22 in all, which is the bytes_searched value the tests
    // expect. Binary mode keeps each newline a single byte on every platform, and the temporary
    // stream closes at the end of the statement, so the contents are written out before a search
    // opens the file.
    std::ofstream(dir_ / "hit.txt", std::ios::binary) << "one\nfoo two\nthree foo\n";
    std::ofstream(dir_ / "miss.txt", std::ios::binary) << "nothing here\n";
  }
  // Also removes files that single tests add to the directory, such as bin.txt.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(PathSearch, StandardPrinterIntoBuffer) {
  searcher::LineSearcherConfig config;
  config.line_number = true;
  auto searcher = searcher::LineSearcherBuilder(config).build();
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  auto printer = StandardPrinterBuilder().set_stats(true).build(PrintBuffer::plain());
  auto hit = search_path_into_buffer(matcher, searcher, printer, path("hit.txt"));
  ASSERT_TRUE(hit.ok()) << hit.error().display();
  EXPECT_TRUE(hit.value().has_match);
  ASSERT_TRUE(hit.value().stats.has_value());
  EXPECT_EQ(hit.value().stats->matched_lines(), 2u);
  // The count covers the whole file, including the first line, which has no match and is not
  // printed.
  EXPECT_EQ(hit.value().stats->bytes_searched(), 22u);
  EXPECT_EQ(printer.writer().inner().text(), path("hit.txt") + ":2:foo two\n" + path("hit.txt") + ":3:three foo\n");
  // Runs after the text comparison because the same printer goes on appending to the same buffer.
  auto miss = search_path_into_buffer(matcher, searcher, printer, path("miss.txt"));
  ASSERT_TRUE(miss.ok());
  EXPECT_FALSE(miss.value().has_match);
}

// The match flag follows the summary kind rather than the matcher: when listing paths without a
// match, the file lacking "foo" is the one reported as matched.
TEST_F(PathSearch, SummaryOutcomes) {
  auto searcher = searcher::LineSearcherBuilder().build();
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  auto without = SummaryPrinterBuilder().set_kind(SummaryKind::PathWithoutMatch).build(PrintBuffer::plain());
  auto hit = search_path_into_buffer(matcher, searcher, without, path("hit.txt"));
  auto miss = search_path_into_buffer(matcher, searcher, without, path("miss.txt"));
  ASSERT_TRUE(hit.ok() && miss.ok());
  EXPECT_FALSE(hit.value().has_match);
  EXPECT_TRUE(miss.value().has_match);
  // No statistics were requested and this kind does not need them, so the outcome has none; the
  // CountMatches printer below carries them without set_stats.
  EXPECT_FALSE(hit.value().stats.has_value());
  // Both files went into this one buffer, so the single path also proves that hit.txt left nothing
  // behind.
  EXPECT_EQ(without.writer().inner().text(), path("miss.txt") + "\n");
  auto counts = SummaryPrinterBuilder().set_kind(SummaryKind::CountMatches).build(PrintBuffer::plain());
  auto counted = search_path_into_buffer(matcher, searcher, counts, path("hit.txt"));
  ASSERT_TRUE(counted.ok());
  ASSERT_TRUE(counted.value().stats.has_value());
  EXPECT_EQ(counted.value().stats->matches(), 2u);
  EXPECT_EQ(counts.writer().inner().text(), path("hit.txt") + ":2\n");
}

// Everything a pipe's read end gives until every writer has closed it.
std::string read_to_end(int descriptor) {
  std::string text;
  std::vector<char> buffer(4096);
  for (;;) {
    auto count = platform::read_retrying(descriptor, buffer);
    // A count of zero means that no write end is open any more. A read error ends the loop as
    // well, giving back what has arrived so far.
    if (!count.ok() || count.value() == 0) return text;
    // Only the first count bytes belong to this read; the rest of the buffer may be left from an
    // earlier one.
    text.append(buffer.data(), count.value());
  }
}

TEST_F(PathSearch, ToStdoutWritesWhatTheBufferHolds) {
  searcher::LineSearcherConfig config;
  config.line_number = true;
  auto searcher = searcher::LineSearcherBuilder(config).build();
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  // Nothing reads the pipe until the searches are over, so all the output has to fit in the pipe's
  // own capacity or a write would block for good. Three short lines do.
  auto pipe = platform::make_pipe();
  ASSERT_TRUE(pipe.ok()) << pipe.error().display();
  const platform::PipeDescriptors ends = pipe.value();
  {
    // Each call makes a separate block-buffered stream over the same write end, so the two
    // printers share the descriptor but not their buffered bytes.
    const auto stream = [&] { return StdoutStream(ends.write_end, StdoutStream::Buffering::Block, ColorChoice::Never); };
    auto standard = StandardPrinterBuilder().set_stats(true).build(stream());
    auto hit = search_path_to_stdout(matcher, searcher, standard, path("hit.txt"));
    ASSERT_TRUE(hit.ok()) << hit.error().display();
    EXPECT_TRUE(hit.value().has_match);
    ASSERT_TRUE(hit.value().stats.has_value());
    EXPECT_EQ(hit.value().stats->matched_lines(), 2u);
    // Pushes the matched lines into the pipe before the second printer writes; with two separate
    // buffers, their order in the pipe would otherwise not be fixed.
    ASSERT_TRUE(standard.writer().flush().ok());
    // Keeping zero counts makes the file without a match print its path and ":0", which gives the
    // second search something to show.
    auto counts = SummaryPrinterBuilder().set_exclude_zero(false).build(stream());
    auto miss = search_path_to_stdout(matcher, searcher, counts, path("miss.txt"));
    ASSERT_TRUE(miss.ok()) << miss.error().display();
    EXPECT_FALSE(miss.value().has_match);
  }
  // Must come after the block, whose end destroys both printers and their streams, and before the
  // read: while this write end stays open, read_to_end would wait forever once the pipe is
  // drained.
  platform::close_descriptor(ends.write_end);
  const std::string got = read_to_end(ends.read_end);
  platform::close_descriptor(ends.read_end);
  EXPECT_EQ(got, path("hit.txt") + ":2:foo two\n" + path("hit.txt") + ":3:three foo\n" + path("miss.txt") + ":0\n");
}

// A match, a line longer than the first read, and a NUL later on: under
// the quit policy the searcher stops at the read holding the NUL and the
// notice follows the match; under the convert policy the match after the
// NUL stops the file unprinted and the notice says the file matches.
TEST_F(PathSearch, BinaryNoticesOfAFileReadPastItsFirstBlock) {
  // The NUL sits at offset 4 + 204800 + 1 = 204805: after "foo" and its newline, the 200 KiB line,
  // and that line's newline. The expected notices take the number from the contents, so changing
  // the sizes here keeps them right.
  const std::string contents = "foo\n" + std::string(200 * 1024, 'a') + "\n" + std::string(1, '\0') + "\nfoo\n";
  std::ofstream(dir_ / "bin.txt", std::ios::binary) << contents;
  const std::string offset = std::to_string(contents.find('\0'));
  const std::string name = path("bin.txt");
  struct Row {
    searcher::BinaryPolicy policy;
    std::string expected;
  };
  const Row rows[] = {
      {searcher::BinaryPolicy::quit(0), name + ":1:foo\n" + name +
                                            ": WARNING: stopped searching binary file after match (found \"\\0\" byte "
                                            "around offset " + offset + ")\n"},
      {searcher::BinaryPolicy::convert(0),
       name + ":1:foo\n" + name + ": binary file matches (found \"\\0\" byte around offset " + offset + ")\n"},
  };
  searcher::LineSearcherConfig config;
  config.line_number = true;
  auto searcher = searcher::LineSearcherBuilder(config).build();
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  for (const Row& row : rows) {
    // One searcher serves both rows, so the policy has to be set before each search.
    searcher.set_binary_policy(row.policy);
    // A new printer for each row keeps the first policy's output out of the second comparison.
    auto printer = StandardPrinterBuilder().build(PrintBuffer::plain());
    auto searched = search_path_into_buffer(matcher, searcher, printer, name);
    ASSERT_TRUE(searched.ok()) << searched.error().display();
    EXPECT_TRUE(searched.value().has_match);
    const std::string got(printer.writer().inner().text());
    EXPECT_EQ(got, row.expected) << "policy " << static_cast<int>(row.policy.kind);
  }
}

TEST_F(PathSearch, UnopenableFileGivesItsErrorAndNoOutput) {
  auto searcher = searcher::LineSearcherBuilder().build();
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  auto printer = StandardPrinterBuilder().build(PrintBuffer::plain());
  auto missing = search_path_into_buffer(matcher, searcher, printer, path("absent.txt"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), platform::IoErrorKind::NotFound);
  EXPECT_EQ(printer.writer().inner().text(), "");
  // With zero counts kept, a searched file without a match would print ":0"; the empty text shows
  // that a file that cannot be opened is not reported as a count of zero.
  auto summary = SummaryPrinterBuilder().set_exclude_zero(false).build(PrintBuffer::plain());
  EXPECT_FALSE(search_path_into_buffer(matcher, searcher, summary, path("absent.txt")).ok());
  EXPECT_EQ(summary.writer().inner().text(), "");
}

TEST_F(PathSearch, JsonPrinterOutcomesAlwaysCarryStatistics) {
  searcher::LineSearcherConfig config;
  config.line_number = true;
  auto searcher = searcher::LineSearcherBuilder(config).build();
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  auto printer = JsonPrinterBuilder().build(PrintBuffer::plain());
  auto miss = search_path_into_buffer(matcher, searcher, printer, path("miss.txt"));
  ASSERT_TRUE(miss.ok()) << miss.error().display();
  EXPECT_FALSE(miss.value().has_match);
  ASSERT_TRUE(miss.value().stats.has_value()) << "a JSON sink always counts";
  // Equal to default statistics, so even the bytes of the file that was read are not counted when
  // no message is printed for it.
  EXPECT_EQ(*miss.value().stats, SearchStats()) << "a file without messages adds nothing";
  EXPECT_EQ(printer.writer().inner().text(), "");

  auto hit = search_path_into_buffer(matcher, searcher, printer, path("hit.txt"));
  ASSERT_TRUE(hit.ok()) << hit.error().display();
  EXPECT_TRUE(hit.value().has_match);
  ASSERT_TRUE(hit.value().stats.has_value());
  // The outcome is for this file alone: one search, although the same printer has already taken
  // miss.txt.
  EXPECT_EQ(hit.value().stats->searches(), 1u);
  EXPECT_EQ(hit.value().stats->matched_lines(), 2u);
  EXPECT_EQ(hit.value().stats->matches(), 2u);
  EXPECT_EQ(hit.value().stats->bytes_searched(), 22u);
  // A copy, because text() is only a view of the buffer's bytes, which a later append may move;
  // the last check also needs the state from before the failed search.
  const std::string text(printer.writer().inner().text());
  // Searching backwards from position 0 can only find the string at the very start, so this is a
  // prefix test.
  EXPECT_EQ(text.rfind("{\"type\":\"begin\"", 0), 0u) << text;
  // The printed byte count stops where the "end" message begins: that message itself is not
  // included.
  EXPECT_EQ(hit.value().stats->bytes_printed(), text.find("{\"type\":\"end\"")) << text;

  auto missing = search_path_into_buffer(matcher, searcher, printer, path("absent.txt"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), platform::IoErrorKind::NotFound);
  EXPECT_EQ(printer.writer().inner().text(), text) << "nothing is written for a file that cannot be opened";
}

// A match, then a binary byte beyond the first read, searched under the
// quit policy: listed (and matched) with statistics and without; the count
// drops the file both ways.
TEST_F(PathSearch, StatisticsDoNotChangeWhichFilesAreListed) {
  // The match is on the first line and the NUL at offset 204805, so the match is found well before
  // the binary byte.
  std::ofstream(dir_ / "bin.txt", std::ios::binary)
      << "foo\n" << std::string(200 * 1024, 'a') << "\n" << std::string(1, '\0') << "\nfoo\n";
  auto searcher = searcher::LineSearcherBuilder().build();
  searcher.set_binary_policy(searcher::BinaryPolicy::quit(0));
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  // Each pass builds new printers over empty buffers, leaving the statistics setting as the only
  // difference between the two passes.
  for (bool stats : {false, true}) {
    auto listing = SummaryPrinterBuilder().set_kind(SummaryKind::PathWithMatch).set_stats(stats).build(PrintBuffer::plain());
    auto listed = search_path_into_buffer(matcher, searcher, listing, path("bin.txt"));
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(listed.value().has_match) << "stats " << stats;
    EXPECT_EQ(listing.writer().inner().text(), path("bin.txt") + "\n") << "stats " << stats;
    auto quiet = SummaryPrinterBuilder().set_kind(SummaryKind::Quiet).set_stats(stats).build(PrintBuffer::plain());
    auto matched = search_path_into_buffer(matcher, searcher, quiet, path("bin.txt"));
    ASSERT_TRUE(matched.ok());
    EXPECT_TRUE(matched.value().has_match) << "stats " << stats;
    auto counting = SummaryPrinterBuilder().set_stats(stats).build(PrintBuffer::plain());
    auto counted = search_path_into_buffer(matcher, searcher, counting, path("bin.txt"));
    ASSERT_TRUE(counted.ok());
    // The count differs from the two kinds above: the early match does not make the file matched
    // once the search has quit on the NUL.
    EXPECT_FALSE(counted.value().has_match) << "stats " << stats;
    EXPECT_EQ(counting.writer().inner().text(), "") << "stats " << stats;
  }
}

}  // namespace
}  // namespace zk::printer
