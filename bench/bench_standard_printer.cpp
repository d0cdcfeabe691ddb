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

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/printed_lines.h"
#include "matcher/testing/literal_matcher.h"
#include "platform/descriptor.h"
#include "printer/path_search.h"
#include "printer/standard.h"
#include "printer/stdout_stream.h"
#include "printer/summary.h"
#include "printer/testing/sink_events.h"

namespace {

using zk::matcher::testing::LiteralMatcher;
using zk::printer::StandardPrinterBuilder;
using zk::printer::StdoutStream;
using zk::printer::SummaryKind;
using zk::printer::SummaryPrinterBuilder;
using zk::printer::testing::TestFinish;
using zk::printer::testing::TestMatchedLines;

using zk::bench::kPrintedBytes;
using zk::bench::kPrintedLineCount;

constexpr const char* kPath = "bench/haystack.txt";

const std::vector<std::string>& lines() {
  static const std::vector<std::string> pool = zk::bench::printable_lines(27);
  return pool;
}

const std::filesystem::path& text_path() {
  static const std::filesystem::path path = zk::bench::unique_temp_path("zk_bench_standard_printer");
  return path;
}

// The file of the lines, written at the first call.
const std::string& text_file() {
  static const std::string path = [] {
    zk::bench::write_printed_lines(text_path(), lines());
    return text_path().string();
  }();
  return path;
}

zk::searcher::LineSearcher numbered_searcher() {
  zk::searcher::LineSearcherConfig config;
  config.line_number = true;
  return zk::searcher::LineSearcherBuilder(config).build();
}

// Hands every line to `sink` as a matched event, then finishes it.
template <typename Sink>
bool feed_every_line(const zk::searcher::LineSearcher& searcher, Sink& sink) {
  const auto& pool = lines();
  if (!sink.begin(searcher).ok()) return false;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < kPrintedLineCount; ++i) {
    const std::string& line = pool[i % pool.size()];
    const TestMatchedLines event{zk::matcher::LineTerminator(), line, offset, i + 1, line, 0, line.size()};
    auto answer = sink.matched(searcher, event);
    if (!answer.ok() || !answer.value()) return false;
    offset += line.size();
  }
  return sink.finish(searcher, TestFinish{offset, std::nullopt}).ok();
}

void BM_StandardPrinterEveryLineNumberedIntoPipe(benchmark::State& state) {
  zk::platform::ignore_broken_pipe_signal();
  const auto searcher = numbered_searcher();
  const LiteralMatcher matcher = LiteralMatcher::of({""});
  for (auto _ : state) {
    zk::bench::with_drained_stdout(state, [&](StdoutStream stream) {
      auto printer = StandardPrinterBuilder().build(std::move(stream));
      auto sink = printer.sink_with_path(matcher, kPath);
      if (!feed_every_line(searcher, sink)) state.SkipWithError("printing failed");
      if (!printer.writer().flush().ok()) state.SkipWithError("flush failed");
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void BM_SummaryPrinterCountIntoPipe(benchmark::State& state) {
  zk::platform::ignore_broken_pipe_signal();
  const auto searcher = numbered_searcher();
  const LiteralMatcher matcher = LiteralMatcher::of({""});
  for (auto _ : state) {
    zk::bench::with_drained_stdout(state, [&](StdoutStream stream) {
      auto printer = SummaryPrinterBuilder().set_kind(SummaryKind::Count).build(std::move(stream));
      auto sink = printer.sink_with_path(matcher, kPath);
      if (!feed_every_line(searcher, sink)) state.SkipWithError("counting failed");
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
  auto searcher = numbered_searcher();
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
  const std::string command = "LC_ALL=C grep " + options + " '' '" + text_file() + "' | cat > /dev/null";
  // Once before timing: the file is then in the page cache.
  if (std::system(("LC_ALL=C grep -c '' /dev/null > /dev/null 2>&1; test $? -le 1")) != 0 ||
      std::system(command.c_str()) != 0) {
    state.SkipWithError("GNU grep is not available: the peer did not run");
    return;
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void BM_GrepEveryLineNumberedIntoPipe(benchmark::State& state) { run_grep(state, "-n -H"); }
void BM_GrepCountIntoPipe(benchmark::State& state) { run_grep(state, "-c"); }

BENCHMARK(BM_StandardPrinterEveryLineNumberedIntoPipe)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepEveryLineNumberedIntoPipe)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryPrinterCountIntoPipe)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFileAndPrintEveryLineNumberedIntoPipe)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFileAndCountIntoPipe)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepCountIntoPipe)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove(text_path(), ignored);
  return 0;
}
