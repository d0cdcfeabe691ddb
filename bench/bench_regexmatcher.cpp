// The regex-backed matcher over a 256 MiB text, searched as the line
// searcher searches a buffer: `find_candidate_line` over the rest of the
// buffer, the answer widened to its line, a candidate confirmed with
// `find_match_end` on the line alone, and on after the line; the count of
// matching lines is reported. Patterns: a literal, a word-bounded literal,
// an inner-literal pattern (class repetitions around a word) with the fast
// line regex and without it, a rare name between word and space runs, a case-insensitive literal and a list of 3,000
// words as fixed strings. Against GNU grep -c with the same pattern on the
// same text as a page-cached file, in the same run.
//
// The text is the C headers of this machine repeated (generated text when
// there are none); the file is written once to /tmp and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/text_haystack.h"
#include "matcher/line_terminator.h"
#include "regexmatcher/matcher.h"

namespace {

using zk::matcher::LineCandidate;
using zk::matcher::LineTerminator;
using zk::regexmatcher::RegexBackedConfig;
using zk::regexmatcher::RegexBackedMatcher;
using zk::regexmatcher::RegexBackedMatcherBuilder;

constexpr std::size_t kTextBytes = std::size_t{256} << 20;

struct Files {
  std::string text_path;
  std::string words_path;
  ~Files() {
    if (!text_path.empty()) std::remove(text_path.c_str());
    if (!words_path.empty()) std::remove(words_path.c_str());
  }
};

Files& files() {
  static Files f;
  return f;
}

const std::string& text() {
  static const std::string t = [] {
    std::string out = zk::bench::text_haystack(kTextBytes);
    std::random_device entropy;
    files().text_path = "/tmp/zk_bench_regexmatcher_" + std::to_string(entropy()) + ".txt";
    std::ofstream(files().text_path, std::ios::binary) << out;
    return out;
  }();
  return t;
}

// 3,000 distinct words of the text, at least five letters long; also
// written one per line for grep -f.
const std::vector<std::string>& words() {
  static const std::vector<std::string> list = [] {
    const std::vector<std::string> out = zk::bench::distinct_words(text(), 3000, 5);
    std::random_device entropy;
    files().words_path = "/tmp/zk_bench_regexmatcher_words_" + std::to_string(entropy()) + ".txt";
    std::ofstream file(files().words_path, std::ios::binary);
    for (const std::string& w : out) file << w << "\n";
    return out;
  }();
  return list;
}

// The lines of `buffer` that match, counted the way the searcher finds them.
std::uint64_t count_matching_lines(const RegexBackedMatcher& m, std::string_view buffer) {
  std::uint64_t count = 0;
  std::size_t p = 0;
  while (p < buffer.size()) {
    const std::optional<LineCandidate> candidate = m.find_candidate_line(buffer.substr(p)).value();
    if (!candidate) break;
    const std::size_t at = p + static_cast<std::size_t>(candidate->offset);
    const std::size_t before = at == 0 ? std::string_view::npos : buffer.rfind('\n', at - 1);
    const std::size_t start = before == std::string_view::npos || before < p ? p : before + 1;
    if (start == buffer.size()) break;
    const std::size_t newline = buffer.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? buffer.size() : newline + 1;
    bool matched = candidate->kind == LineCandidate::Kind::Confirmed;
    if (!matched) {
      const std::string_view line = buffer.substr(start, (newline == std::string_view::npos ? end : newline) - start);
      matched = m.find_match_end(line).value().has_value();
    }
    if (matched) ++count;
    p = end;
  }
  return count;
}

struct Case {
  const char* name;
  std::vector<std::string> patterns;
  bool word = false;
  bool case_insensitive = false;
  bool fixed = false;
  bool fast_line_regex = true;
  const char* grep_flags;
};

void BM_Matcher(benchmark::State& state, const Case& c) {
  const std::string& haystack = text();
  RegexBackedConfig config;
  config.line_terminator = LineTerminator::byte('\n');
  config.ban = 0;
  config.word = c.word;
  config.case_insensitive = c.case_insensitive;
  config.fixed_strings = c.fixed;
  const std::vector<std::string> patterns = c.patterns.empty() ? words() : c.patterns;
  auto built = RegexBackedMatcherBuilder::build(config, patterns);
  if (!built.ok()) {
    state.SkipWithError(built.error().display().c_str());
    return;
  }
  const RegexBackedMatcher m = c.fast_line_regex ? built.value().clone() : built.value().without_fast_line_regex();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    lines = count_matching_lines(m, haystack);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetLabel(m.regex().strategy_name() + (m.fast_line_regex() ? " + fast line regex" : ""));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * haystack.size()));
}

void BM_Grep(benchmark::State& state, const Case& c) {
  const std::string& haystack = text();
  if (std::system("command -v grep > /dev/null 2>&1") != 0) {
    state.SkipWithError("GNU grep is not installed");
    return;
  }
  std::string flags = c.grep_flags;
  if (c.patterns.empty()) {
    (void)words();
    flags += " -f " + files().words_path;
  } else {
    flags += " -e '" + c.patterns[0] + "'";
  }
  const std::string command = "LC_ALL=C grep -c " + flags + " " + files().text_path;
  std::string count;
  // One untimed run warms the page cache.
  (void)std::system((command + " > /dev/null").c_str());
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("popen failed");
      return;
    }
    char buffer[64];
    count.clear();
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) count.append(buffer, n);
    ::pclose(pipe);
  }
  state.counters["lines"] = std::strtod(count.c_str(), nullptr);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * haystack.size()));
}

const Case kCases[] = {
    {"literal", {"pthread_mutex_t"}, false, false, false, true, "-F"},
    {"word literal", {"errno"}, true, false, false, true, "-w -F"},
    {"inner literal", {"[a-z_]+mutex[a-z_]+"}, false, false, false, true, "-E"},
    {"inner literal, no fast line regex", {"[a-z_]+mutex[a-z_]+"}, false, false, false, false, "-E"},
    {"rare name between word runs", {"\\w+\\s+Holmes\\s+\\w+"}, false, false, false, true, "-E"},
    {"case-insensitive literal", {"struct timespec"}, false, true, false, true, "-i -F"},
    {"3000 words", {}, false, false, true, true, "-F"},
};

int register_all() {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("zk/") + c.name).c_str(), BM_Matcher, c)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->UseRealTime();
    if (c.fast_line_regex) {
      benchmark::RegisterBenchmark((std::string("grep/") + c.name).c_str(), BM_Grep, c)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5)
          ->UseRealTime();
    }
  }
  return 0;
}

const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
