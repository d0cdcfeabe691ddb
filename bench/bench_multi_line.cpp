// Multi-line search on one thread over a 256 MiB page-cached text file that
// holds, once every 16 MiB, a rare literal spanning two lines ("zk rare" at
// the end of one line, "needle" at the start of the next): the whole file
// through a memory map and through the whole read into the multi-line
// buffer, counting the merged groups; against pcre2grep -M -c with the same
// literal on the same file in the same run. Besides the time, each row
// reports the peak resident memory of the search (for zk, the growth of
// this process's peak during one search, after a reset; for pcre2grep, the
// largest peak among the children, beside this process's size when it
// spawned them, which bounds what a child inherits): a whole read should
// take the file's size and little more, a map holds the file's pages.
//
// The file is the C headers of this machine repeated (generated text when
// there are none); it is written once under a name of its own in the
// temporary directory, read once to warm the page cache, removed at exit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/cached_file.h"
#include "bench/counting_sink.h"
#include "bench/finder_matcher.h"
#include "bench/text_haystack.h"
#include "matcher/line_terminator.h"
#include "platform/memory_usage.h"
#include "searcher/search.h"

namespace {

using zk::bench::CachedFile;
using zk::bench::CountingSink;
using zk::bench::FinderMatcher;
using zk::matcher::LineTerminator;
using namespace zk::searcher;

constexpr std::uint64_t kFileBytes = std::uint64_t{256} << 20;
constexpr std::size_t kPieceBytes = std::size_t{16} << 20;
const char* const kRare = "zk rare\nneedle";

// The text's whole lines with the two-line literal after them: one piece.
std::string piece() {
  const std::string text = zk::bench::text_haystack(kPieceBytes);
  return text.substr(0, text.rfind('\n') + 1) + "a line that ends in zk rare\nneedle starts this\n";
}

const CachedFile& file() {
  static const CachedFile instance("zk_bench_multi_line", piece(), kFileBytes);
  return instance;
}

double mebibytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// `fresh`: a new searcher for every search, so that every whole read grows
// its buffer from nothing as a new run of the program would; otherwise one
// searcher keeps its buffer from search to search, as a worker thread does.
void BM_MultiLine(benchmark::State& state, MmapPolicy policy, bool fresh) {
  const CachedFile& bench_file = file();
  LineSearcherConfig config;
  config.line_term = LineTerminator::byte('\n');
  config.multi_line = true;
  config.mmap = policy;
  const FinderMatcher matcher(kRare, false);
  std::uint64_t groups = 0;
  std::uint64_t peak_growth = 0;
  LineSearcher kept = LineSearcherBuilder(config).build();
  for (auto _ : state) {
    if (fresh) kept = LineSearcherBuilder(config).build();
    LineSearcher& searcher = kept;
    const bool reset = zk::platform::reset_peak_resident();
    const std::uint64_t before = zk::platform::peak_resident_bytes().value_or(0);
    CountingSink sink;
    if (!searcher.search_path(matcher, bench_file.path(), sink).ok()) state.SkipWithError("search failed");
    if (sink.searched_ != bench_file.size()) state.SkipWithError("not everything was searched");
    const std::uint64_t after = zk::platform::peak_resident_bytes().value_or(0);
    if (!reset) state.SkipWithError("the peak resident size cannot be reset here");
    peak_growth = std::max(peak_growth, after - before);
    groups = sink.lines_;
  }
  if (groups != bench_file.pieces()) state.SkipWithError("a needle was missed");
  state.counters["groups"] = static_cast<double>(groups);
  state.counters["peak_MiB"] = mebibytes(peak_growth);
  state.counters["file_MiB"] = mebibytes(bench_file.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bench_file.size()));
}

// Runs `command` through the shell. A child made by spawning starts its peak
// from this process's peak (the system records it when the child execs), so
// that peak is first brought down to the current size.
int run_shell(const std::string& command) {
  zk::platform::reset_peak_resident();
  return std::system(command.c_str());
}

void BM_Pcre2grep(benchmark::State& state) {
  const CachedFile& bench_file = file();
  if (run_shell("command -v pcre2grep > /dev/null 2>&1") != 0) {
    state.SkipWithError("pcre2grep is not installed (Debian pcre2-utils)");
    return;
  }
  const std::string output = bench_file.path() + ".count";
  const std::string command =
      "LC_ALL=C pcre2grep -M -c 'zk rare\\nneedle' " + bench_file.path() + " > " + output;
  for (auto _ : state) {
    if (run_shell(command) != 0) state.SkipWithError("pcre2grep failed");
  }
  std::ifstream counted(output);
  std::uint64_t groups = 0;
  counted >> groups;
  std::filesystem::remove(output);
  if (groups != bench_file.pieces()) state.SkipWithError("pcre2grep missed a needle");
  state.counters["groups"] = static_cast<double>(groups);
  // The largest child's peak: pcre2grep's own, or this process's size when
  // it spawned one, whichever is larger.
  state.counters["peak_MiB"] = mebibytes(zk::platform::peak_resident_bytes_of_children().value_or(0));
  state.counters["spawner_MiB"] = mebibytes(zk::platform::peak_resident_bytes().value_or(0));
  state.counters["file_MiB"] = mebibytes(bench_file.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bench_file.size()));
}

BENCHMARK_CAPTURE(BM_MultiLine, rare_two_line_literal_map, MmapPolicy::Auto, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MultiLine, rare_two_line_literal_whole_read, MmapPolicy::Never, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MultiLine, rare_two_line_literal_whole_read_buffer_kept, MmapPolicy::Never, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_Pcre2grep)->Name("pcre2grep_M_c_rare_two_line_literal")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
