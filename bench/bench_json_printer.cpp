// The JSON Lines printer on one thread, over 1 GiB of 80-byte text lines
// each holding the word "needle" once (and quotes and backslashes to
// escape): the file searched by its path through the line searcher with
// line numbers, every line a "match" message with one submatch, into a
// block-buffered StdoutStream whose descriptor is a pipe drained by a
// thread that drops what it reads; and the printer alone, fed the matched
// events from memory. Against ugrep --json needle on the same file
// (page-cached, written before timing), piped into cat > /dev/null, in the
// same run. The literal is matched through the substring finder, so the
// figures measure the searcher and the printer.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/finder_matcher.h"
#include "bench/printed_lines.h"
#include "platform/descriptor.h"
#include "printer/json_printer.h"
#include "printer/path_search.h"
#include "printer/stdout_stream.h"

namespace {

using zk::bench::FinderMatcher;
using zk::printer::JsonPrinterBuilder;
using zk::printer::StdoutStream;

using zk::bench::kPrintedBytes;
using zk::bench::kPrintedLineLength;

constexpr std::string_view kNeedle = "needle";

// 4096 distinct lines of 79 bytes and a newline: lower-case letters,
// spaces, quotes and backslashes around one "needle" at a random place.
const std::vector<std::string>& lines() {
  static const std::vector<std::string> pool = [] {
    static constexpr std::string_view kFiller = "abcdfghijkmoqrstuvwxyz    \"\\";
    std::mt19937 random(29);
    std::vector<std::string> result;
    for (int i = 0; i < 4096; ++i) {
      std::string line;
      const std::size_t at = random() % (kPrintedLineLength - 1 - kNeedle.size());
      while (line.size() + 1 < kPrintedLineLength) {
        if (line.size() == at) {
          line += kNeedle;
        } else {
          line += kFiller[random() % kFiller.size()];
        }
      }
      line += '\n';
      result.push_back(std::move(line));
    }
    return result;
  }();
  return pool;
}

// The file of the lines, written at the first call and removed at exit.
const std::string& text_file() {
  static zk::bench::PrintedLinesFile file("zk_bench_json_printer");
  return file.path(lines());
}

void BM_JsonSearchFileIntoPipe(benchmark::State& state) {
  zk::platform::ignore_broken_pipe_signal();
  auto searcher = zk::bench::numbered_searcher();
  const FinderMatcher matcher(kNeedle);
  const std::string& path = text_file();
  for (auto _ : state) {
    zk::bench::with_drained_stdout(state, [&](StdoutStream stream) {
      auto printer = JsonPrinterBuilder().build(std::move(stream));
      auto searched = zk::printer::search_path_to_stdout(matcher, searcher, printer, path);
      if (!searched.ok() || !searched.value().has_match) state.SkipWithError("search failed");
      if (!printer.writer().flush().ok()) state.SkipWithError("flush failed");
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void BM_JsonPrinterEveryLineFromMemoryIntoPipe(benchmark::State& state) {
  zk::platform::ignore_broken_pipe_signal();
  const auto searcher = zk::bench::numbered_searcher();
  const FinderMatcher matcher(kNeedle);
  // The path the messages name; the file is written here, before timing.
  const std::string& path = text_file();
  for (auto _ : state) {
    zk::bench::with_drained_stdout(state, [&](StdoutStream stream) {
      auto printer = JsonPrinterBuilder().build(std::move(stream));
      auto sink = printer.sink_with_path(matcher, path);
      if (!zk::bench::feed_every_line(searcher, sink, lines())) state.SkipWithError("printing failed");
      if (!printer.writer().flush().ok()) state.SkipWithError("flush failed");
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void run_ugrep(benchmark::State& state, const std::string& options) {
  zk::bench::time_peer_command(state, "ugrep", "ugrep --version > /dev/null 2>&1",
                               "ugrep " + options + " needle '" + text_file() + "' | cat > /dev/null");
}

// Its JSON of each match is the line alone; with -n -b -k -H it also
// carries the facts zk's messages do: path, line, offset and column.
void BM_UgrepJsonIntoPipe(benchmark::State& state) { run_ugrep(state, "--json"); }
void BM_UgrepJsonNumberedIntoPipe(benchmark::State& state) { run_ugrep(state, "--json -n -b -k -H"); }

BENCHMARK(BM_JsonSearchFileIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_JsonPrinterEveryLineFromMemoryIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_UgrepJsonIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_UgrepJsonNumberedIntoPipe)->Apply(zk::bench::printed_runs);

}  // namespace

BENCHMARK_MAIN();
