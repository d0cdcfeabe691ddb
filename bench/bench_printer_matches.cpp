// The standard printer with matches inside its events, on one thread, over
// a 1 GiB file of 80-byte lines each holding the literal "Sherlock" once:
//   - coloured output (every event searched again for its match),
//   - only-matching output,
//   - the replacement "[$0]",
// each searching the file by its path through the line searcher with the
// regex-backed matcher of the literal, into a block-buffered StdoutStream
// whose pipe a thread drains; against GNU grep --color=always -F, grep -o -F and
// sed 's/Sherlock/[&]/g' of the same file (page-cached, written before
// timing), each piped into cat > /dev/null, in the same run.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/printed_lines.h"
#include "platform/descriptor.h"
#include "printer/color_spec.h"
#include "printer/path_search.h"
#include "printer/standard.h"
#include "printer/stdout_stream.h"
#include "regexmatcher/matcher.h"

namespace {

using zk::bench::kPrintedBytes;
using zk::bench::kPrintedLineLength;
using zk::printer::ColorChoice;
using zk::printer::StandardPrinterBuilder;
using zk::printer::StdoutStream;

constexpr const char* kLiteral = "Sherlock";

// The lines of printed_lines.h without any "S", each with the literal at a
// random place.
const std::vector<std::string>& lines() {
  static const std::vector<std::string> pool = [] {
    std::vector<std::string> out = zk::bench::printable_lines(28);
    std::mt19937 random(28);
    const std::string literal = kLiteral;
    for (std::string& line : out) {
      for (char& c : line) {
        if (c == 'S') c = 's';
      }
      const std::size_t at = random() % (kPrintedLineLength - 1 - literal.size());
      line.replace(at, literal.size(), literal);
    }
    return out;
  }();
  return pool;
}

// The file of the lines, written at the first call and removed at exit.
const std::string& text_file() {
  static zk::bench::PrintedLinesFile file("zk_bench_printer_matches");
  return file.path(lines());
}

template <typename Configure>
void search_file_into_pipe(benchmark::State& state, ColorChoice choice, Configure&& configure) {
  zk::platform::ignore_broken_pipe_signal();
  auto searcher = zk::searcher::LineSearcherBuilder(zk::searcher::LineSearcherConfig{}).build();
  auto built = zk::regexmatcher::RegexBackedMatcherBuilder::build(zk::regexmatcher::RegexBackedConfig{},
                                                                  std::vector<std::string>{kLiteral});
  if (!built.ok()) {
    state.SkipWithError("the matcher did not build");
    return;
  }
  const zk::regexmatcher::RegexBackedMatcher matcher = std::move(built).value();
  const std::string& path = text_file();
  for (auto _ : state) {
    zk::bench::with_drained_pipe(state, [&](int descriptor) {
      StandardPrinterBuilder builder;
      builder.set_with_filename(false);
      configure(builder);
      auto printer = builder.build(StdoutStream(descriptor, StdoutStream::Buffering::Block, choice));
      auto searched = zk::printer::search_path_with_printer(matcher, searcher, printer, path);
      if (!searched.ok()) state.SkipWithError("search failed");
      if (!printer.writer().flush().ok()) state.SkipWithError("flush failed");
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void BM_ColouredMatchesIntoPipe(benchmark::State& state) {
  search_file_into_pipe(state, ColorChoice::Always, [](StandardPrinterBuilder& builder) {
    builder.set_colors(zk::printer::PrinterColors::from_rules(zk::printer::default_color_rules()));
  });
}

void BM_OnlyMatchingIntoPipe(benchmark::State& state) {
  search_file_into_pipe(state, ColorChoice::Never,
                        [](StandardPrinterBuilder& builder) { builder.set_only_matching(true); });
}

void BM_ReplacementIntoPipe(benchmark::State& state) {
  search_file_into_pipe(state, ColorChoice::Never,
                        [](StandardPrinterBuilder& builder) { builder.set_replacement(std::string("[$0]")); });
}

void run_peer(benchmark::State& state, const std::string& tool, const std::string& arguments) {
  zk::bench::time_peer_command(state, tool, "command -v " + tool + " > /dev/null 2>&1",
                               "LC_ALL=C " + tool + " " + arguments + " '" + text_file() + "' | cat > /dev/null");
}

void BM_GrepColouredIntoPipe(benchmark::State& state) {
  run_peer(state, "grep", std::string("--color=always -F -e ") + kLiteral);
}
void BM_GrepOnlyMatchingIntoPipe(benchmark::State& state) {
  run_peer(state, "grep", std::string("-o -F -e ") + kLiteral);
}
void BM_SedReplacementIntoPipe(benchmark::State& state) {
  run_peer(state, "sed", std::string("'s/") + kLiteral + "/[&]/g'");
}

BENCHMARK(BM_ColouredMatchesIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_GrepColouredIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_OnlyMatchingIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_GrepOnlyMatchingIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_ReplacementIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_SedReplacementIntoPipe)->Apply(zk::bench::printed_runs);

}  // namespace

BENCHMARK_MAIN();
