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
// written once to /tmp, read once to warm the page cache, removed at exit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/text_haystack.h"
#include "literal/memmem/memmem.h"
#include "matcher/byte_set.h"
#include "matcher/captures.h"
#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/no_error.h"
#include "matcher/pattern_matcher.h"
#include "platform/file.h"
#include "searcher/search.h"

namespace {

using zk::matcher::LineCandidate;
using zk::matcher::LineTerminator;
using zk::matcher::MatchRange;
using zk::matcher::NoError;
using zk::platform::Result;
using namespace zk::searcher;

constexpr std::uint64_t kFileBytes = std::uint64_t{1} << 30;
const char* const kPath = "/tmp/zk_bench_search.txt";
const char* const kRare = "zk rare needle";
const char* const kFrequent = "int";

// Captures of a literal match: group 0 only.
class OneGroup {
 public:
  std::optional<MatchRange> get(std::size_t index) const { return index == 0 ? match_ : std::nullopt; }
  std::optional<MatchRange> match_;
};

// A literal matcher over the substring finder; it declares the newline
// terminator, so the search takes its fast path. An empty literal matches
// every line.
class FinderMatcher {
 public:
  using Error = NoError;
  using Captures = OneGroup;
  explicit FinderMatcher(std::string_view needle) : finder_(needle), length_(needle.size()) {}

  std::optional<LineTerminator> line_terminator() const { return LineTerminator::byte('\n'); }
  std::optional<zk::matcher::ByteSet> never_matching_bytes() const { return std::nullopt; }
  Result<std::optional<MatchRange>, NoError> find_at(std::string_view haystack, std::size_t at) const {
    if (at > haystack.size()) return std::optional<MatchRange>{};
    const std::optional<std::size_t> found = finder_.find(haystack.substr(at));
    if (!found) return std::optional<MatchRange>{};
    return std::optional<MatchRange>(MatchRange(at + *found, at + *found + length_));
  }
  template <typename Callback>
  Result<void, NoError> find_iter_at(std::string_view haystack, std::size_t at, Callback&& callback) const {
    return zk::matcher::iterate_matches(*this, haystack, at, callback);
  }
  Result<std::optional<std::uint64_t>, NoError> find_match_end(std::string_view haystack) const {
    const std::optional<MatchRange> found = find_at(haystack, 0).value();
    if (!found) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>(found->end());
  }
  Result<std::optional<LineCandidate>, NoError> find_candidate_line(std::string_view haystack) const {
    const std::optional<std::uint64_t> end = find_match_end(haystack).value();
    if (!end) return std::optional<LineCandidate>{};
    return std::optional<LineCandidate>(LineCandidate::confirmed(*end));
  }
  Result<OneGroup, NoError> new_captures() const { return OneGroup{}; }
  Result<bool, NoError> captures_at(std::string_view haystack, std::size_t at, OneGroup& captures) const {
    captures.match_ = find_at(haystack, at).value();
    return captures.match_.has_value();
  }
  template <typename Callback>
  Result<void, NoError> captures_iter_at(std::string_view haystack, std::size_t at, OneGroup& captures,
                                         Callback&& callback) const {
    return zk::matcher::iterate_captures(*this, haystack, at, captures, callback);
  }
  std::optional<std::size_t> capture_index(std::string_view) const { return std::nullopt; }

 private:
  zk::literal::memmem::Finder finder_;
  std::size_t length_;
};

static_assert(zk::matcher::PatternMatcher<FinderMatcher>);

// Counts the lines handed over and sums their line numbers (so that the
// numbers are used).
class CountingSink {
 public:
  SinkAnswer begin(const LineSearcher&) { return true; }
  SinkAnswer matched(const LineSearcher&, const MatchedLines& lines) {
    ++lines_;
    numbers_ += lines.line_number.value_or(0);
    return true;
  }
  SinkAnswer context(const LineSearcher&, const ContextLines& lines) {
    ++lines_;
    numbers_ += lines.line_number.value_or(0);
    return true;
  }
  SinkAnswer context_break(const LineSearcher&) { return true; }
  SinkAnswer binary_data(const LineSearcher&, std::uint64_t) { return true; }
  zk::platform::Result<void, zk::platform::IoError> finish(const LineSearcher&, const SearchFinish& finish) {
    searched_ = finish.byte_count;
    return {};
  }
  std::uint64_t lines_ = 0;
  std::uint64_t numbers_ = 0;
  std::uint64_t searched_ = 0;
};

struct BenchFile {
  BenchFile() {
    const std::string text = zk::bench::text_haystack(std::size_t{16} << 20);
    const std::string piece = text.substr(0, text.rfind('\n') + 1) + kRare + "\n";
    std::ofstream out(kPath, std::ios::binary | std::ios::trunc);
    for (std::uint64_t written = 0; written < kFileBytes;) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      written += piece.size();
    }
    out.close();
    std::vector<char> buffer(1 << 20);
    zk::platform::File file = zk::platform::File::open_read_only(kPath).value();
    while (file.read(buffer).value() > 0) {
    }
    size = file.length().value();
  }
  ~BenchFile() { std::remove(kPath); }
  std::uint64_t size = 0;
};

const BenchFile& file() {
  static const BenchFile instance;
  return instance;
}

struct Settings {
  const char* needle;
  bool numbers = false;
  bool invert = false;
  std::uint64_t context = 0;
};

void BM_Search(benchmark::State& state, Settings settings, MmapPolicy policy) {
  const std::uint64_t size = file().size;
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
    if (!searcher.search_path(matcher, kPath, sink).ok()) state.SkipWithError("search failed");
    if (sink.searched_ != size) state.SkipWithError("not everything was searched");
    lines = sink.lines_;
    benchmark::DoNotOptimize(sink.numbers_);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_Grep(benchmark::State& state, std::string flags) {
  const std::uint64_t size = file().size;
  if (std::system("command -v grep > /dev/null 2>&1") != 0) {
    state.SkipWithError("GNU grep is not installed");
    return;
  }
  const std::string command = "LC_ALL=C grep " + flags + " " + kPath + " | wc -c > /dev/null";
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
