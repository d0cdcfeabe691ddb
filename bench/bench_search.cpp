// The line search on one thread over a 1 GiB page-cached text file: line
// counting (a matcher that matches every line, a counting sink) with and
// without line numbers, a rare and a frequent literal (a matcher over the
// substring finder), inversion and two lines of context, each through reads
// and through a memory map; against GNU grep (-c '', -c -F, -n -F, -v, -C2)
// on the same file in the same run, its output piped into `wc -c` (grep
// stops at the first match when its output is /dev/null).
//
// The file is the C headers of this machine repeated (generated text when
// there are none), with the line "zk rare needle" once every 16 MiB; it is
// written once under a name of its own in the temporary directory, read
// once to warm the page cache, removed at exit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bench/cached_file.h"
#include "bench/counting_sink.h"
#include "bench/finder_matcher.h"
#include "bench/text_haystack.h"
#include "matcher/line_terminator.h"
#include "searcher/search.h"

namespace {

using zk::bench::CountingSink;
using zk::bench::FinderMatcher;
using zk::matcher::LineTerminator;
using namespace zk::searcher;

constexpr std::uint64_t kFileBytes = std::uint64_t{1} << 30;
const char* const kRare = "zk rare needle";
const char* const kFrequent = "int";

// The text's whole lines with the rare line after them: one piece.
std::string piece() {
  const std::string text = zk::bench::text_haystack(std::size_t{16} << 20);
  return text.substr(0, text.rfind('\n') + 1) + kRare + "\n";
}

const zk::bench::CachedFile& file() {
  static const zk::bench::CachedFile instance("zk_bench_search", piece(), kFileBytes);
  return instance;
}

struct Settings {
  const char* needle;
  bool numbers = false;
  bool invert = false;
  std::uint64_t context = 0;
};

void BM_Search(benchmark::State& state, Settings settings, MmapPolicy policy) {
  const std::uint64_t size = file().size();
  LineSearcherConfig config;
  config.line_term = LineTerminator::byte('\n');
  config.line_number = settings.numbers;
  config.invert_match = settings.invert;
  config.before_context = config.after_context = settings.context;
  config.mmap = policy;
  LineSearcher searcher = LineSearcherBuilder(config).build();
  const FinderMatcher matcher(settings.needle);
  std::uint64_t lines = 0;
  for (auto _ : state) {
    CountingSink sink;
    if (!searcher.search_path(matcher, file().path(), sink).ok()) state.SkipWithError("search failed");
    if (sink.searched_ != size) state.SkipWithError("not everything was searched");
    lines = sink.lines_;
    benchmark::DoNotOptimize(sink.numbers_);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_Grep(benchmark::State& state, std::string flags) {
  const std::uint64_t size = file().size();
  if (std::system("command -v grep > /dev/null 2>&1") != 0) {
    state.SkipWithError("GNU grep is not installed");
    return;
  }
  const std::string command = "LC_ALL=C grep " + flags + " " + file().path() + " | wc -c > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

#define ZK_SEARCH_BENCH(name, ...)                                                                             \
  BENCHMARK_CAPTURE(BM_Search, name##_read, Settings{__VA_ARGS__}, MmapPolicy::Never)                         \
      ->Unit(benchmark::kMillisecond)                                                                          \
      ->UseRealTime()                                                                                          \
      ->Iterations(3);                                                                                         \
  BENCHMARK_CAPTURE(BM_Search, name##_map, Settings{__VA_ARGS__}, MmapPolicy::Auto)                           \
      ->Unit(benchmark::kMillisecond)                                                                          \
      ->UseRealTime()                                                                                          \
      ->Iterations(3)

ZK_SEARCH_BENCH(count_lines, "");
ZK_SEARCH_BENCH(count_lines_numbered, "", true);
ZK_SEARCH_BENCH(rare_literal, kRare);
ZK_SEARCH_BENCH(frequent_literal_numbered, kFrequent, true);
ZK_SEARCH_BENCH(invert_frequent, kFrequent, false, true);
ZK_SEARCH_BENCH(context2_frequent, kFrequent, false, false, 2);

BENCHMARK_CAPTURE(BM_Grep, grep_count_lines, std::string("-c ''"))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Grep, grep_count_rare, std::string("-c -F '") + kRare + "'")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Grep, grep_numbered_frequent, std::string("-n -F ") + kFrequent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Grep, grep_invert_frequent, std::string("-v -F ") + kFrequent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Grep, grep_context2_frequent, std::string("-C2 -F ") + kFrequent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
