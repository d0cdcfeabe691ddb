// The first printers on one thread, over 1 GiB of 80-byte text lines:
//   - the standard printer with line numbers and a path prefix, every line a
//     matched event, into a block-buffered StdoutStream whose descriptor is
//     a pipe drained by a thread that drops what it reads;
//   - the summary printer counting the same matched events (one line out);
// against GNU grep -n -H '' and grep -c '' of a file holding the same bytes
// (page-cached, written before timing), each piped into cat > /dev/null, in
// the same run. The printers are fed the events straight from memory, as a
// search whose matcher matches every line hands them over; grep's figure
// also holds its reading and line splitting, so the comparison favours the
// printers by that much; the same two are then run through the line
// searcher reading the file by its path, which is the like-for-like figure.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/printed_lines.h"
#include "matcher/testing/literal_matcher.h"
#include "platform/descriptor.h"
#include "printer/path_search.h"
#include "printer/standard.h"
#include "printer/stdout_stream.h"
#include "printer/summary.h"

namespace {

using zk::matcher::testing::LiteralMatcher;
using zk::printer::StandardPrinterBuilder;
using zk::printer::StdoutStream;
using zk::printer::SummaryKind;
using zk::printer::SummaryPrinterBuilder;

using zk::bench::kPrintedBytes;

constexpr const char* kPath = "bench/haystack.txt";

const std::vector<std::string>& lines() {
  static const std::vector<std::string> pool = zk::bench::printable_lines(27);
  return pool;
}

// The file of the lines, written at the first call and removed at exit.
const std::string& text_file() {
  static zk::bench::PrintedLinesFile file("zk_bench_standard_printer");
  return file.path(lines());
}

void BM_StandardPrinterEveryLineNumberedIntoPipe(benchmark::State& state) {
  zk::platform::ignore_broken_pipe_signal();
  const auto searcher = zk::bench::numbered_searcher();
  const LiteralMatcher matcher = LiteralMatcher::of({""});
  for (auto _ : state) {
    zk::bench::with_drained_stdout(state, [&](StdoutStream stream) {
      auto printer = StandardPrinterBuilder().build(std::move(stream));
      auto sink = printer.sink_with_path(matcher, kPath);
      if (!zk::bench::feed_every_line(searcher, sink, lines())) state.SkipWithError("printing failed");
      if (!printer.writer().flush().ok()) state.SkipWithError("flush failed");
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void BM_SummaryPrinterCountIntoPipe(benchmark::State& state) {
  zk::platform::ignore_broken_pipe_signal();
  const auto searcher = zk::bench::numbered_searcher();
  const LiteralMatcher matcher = LiteralMatcher::of({""});
  for (auto _ : state) {
    zk::bench::with_drained_stdout(state, [&](StdoutStream stream) {
      auto printer = SummaryPrinterBuilder().set_kind(SummaryKind::Count).build(std::move(stream));
      auto sink = printer.sink_with_path(matcher, kPath);
      if (!zk::bench::feed_every_line(searcher, sink, lines())) state.SkipWithError("counting failed");
      if (!printer.writer().flush().ok()) state.SkipWithError("flush failed");
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

// The same through the line searcher reading the file by its path, with a
// matcher that matches every line.
template <typename Build>
void search_file_into_pipe(benchmark::State& state, Build&& build) {
  zk::platform::ignore_broken_pipe_signal();
  auto searcher = zk::bench::numbered_searcher();
  const LiteralMatcher matcher = LiteralMatcher::of({""});
  const std::string& path = text_file();
  for (auto _ : state) {
    zk::bench::with_drained_stdout(state, [&](StdoutStream stream) {
      auto printer = build(std::move(stream));
      auto searched = zk::printer::search_path_with_printer(matcher, searcher, printer, path);
      if (!searched.ok()) state.SkipWithError("search failed");
      if (!printer.writer().flush().ok()) state.SkipWithError("flush failed");
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void BM_SearchFileAndPrintEveryLineNumberedIntoPipe(benchmark::State& state) {
  search_file_into_pipe(state, [](StdoutStream stream) { return StandardPrinterBuilder().build(std::move(stream)); });
}

void BM_SearchFileAndCountIntoPipe(benchmark::State& state) {
  search_file_into_pipe(state, [](StdoutStream stream) {
    return SummaryPrinterBuilder().set_kind(SummaryKind::Count).build(std::move(stream));
  });
}

void run_grep(benchmark::State& state, const std::string& options) {
  zk::bench::time_peer_command(state, "GNU grep", "LC_ALL=C grep -c '' /dev/null > /dev/null 2>&1; test $? -le 1",
                               "LC_ALL=C grep " + options + " '' '" + text_file() + "' | cat > /dev/null");
}

void BM_GrepEveryLineNumberedIntoPipe(benchmark::State& state) { run_grep(state, "-n -H"); }
void BM_GrepCountIntoPipe(benchmark::State& state) { run_grep(state, "-c"); }

BENCHMARK(BM_StandardPrinterEveryLineNumberedIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_GrepEveryLineNumberedIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_SummaryPrinterCountIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_SearchFileAndPrintEveryLineNumberedIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_SearchFileAndCountIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_GrepCountIntoPipe)->Apply(zk::bench::printed_runs);

}  // namespace

BENCHMARK_MAIN();
