// The lazy DFA over the 256 MiB text haystack (text_haystack.h) against RE2
// and PCRE2's JIT on the same patterns and text, with no prefilter.
//
// All matches: every leftmost match end of `hybrid::find_fwd`, the next
// search starting at the previous end, with a 2 MiB cache. The patterns:
// words ending in "ing", two words with the space between (ASCII), thirty
// letters in a row, and an alternation of twenty words. The peers find
// whole matches. Counters: matches per iteration, the cache's peak
// `memory_usage` beside its capacity, and its clear count.
//
// Outgrown: a pattern whose DFA has far more states than the 2 MiB cache
// holds (a letter thirty bytes before a NUL byte, which the text never
// has, so the search runs until the cache gives up), with the meta settings
// (three free clears, then ten bytes per state): the search clears, gives
// up and reports where; the time is to that point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bench/compile_nfa.h"
#include "bench/peer_all_matches.h"
#include "bench/text_haystack.h"
#include "regex/hybrid/search.h"
#include "regex/nfa/compiler.h"

namespace {

using namespace zk::regex;
using util::SearchInput;

const zk::bench::PeerPattern kPatterns[] = {
    {"(?-u)[a-z]+ing", "[a-z]+ing"},
    {"(?-u)\\w+\\s+\\w+", "\\w+\\s+\\w+"},
    {"(?-u)[A-Za-z]{30}", "[A-Za-z]{30}"},
    {"(?-u)(?:include|define|return|struct|typedef|extern|static|const|unsigned|signed|while|switch|"
     "default|sizeof|union|volatile|register|inline|enum|void)",
     "(?:include|define|return|struct|typedef|extern|static|const|unsigned|signed|while|switch|"
     "default|sizeof|union|volatile|register|inline|enum|void)"},
};

std::optional<nfa::thompson::NFA> compile(const std::string& pattern) {
  nfa::thompson::Config config;
  config.set_utf8(false).set_which_captures(nfa::thompson::CaptureSelection::None);
  return zk::bench::compile_nfa(pattern, config);
}

std::optional<hybrid::DFA> build(const nfa::thompson::NFA& nfa) {
  hybrid::Config config;
  config.set_minimum_cache_clear_count(3).set_minimum_bytes_per_state(10).set_unicode_word_boundary(true);
  hybrid::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// range(0): the pattern.
void BM_AllMatches_Hybrid(benchmark::State& state) {
  const std::optional<nfa::thompson::NFA> nfa = compile(kPatterns[state.range(0)].ours);
  if (!nfa) return state.SkipWithError("pattern does not compile");
  const std::optional<hybrid::DFA> dfa = build(*nfa);
  if (!dfa) return state.SkipWithError("DFA does not build");
  hybrid::Cache cache(*dfa);
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t matches = 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    SearchInput input(text);
    std::size_t at = 0;
    while (at <= text.size()) {
      input.set_start(at);
      const hybrid::SearchResult end = hybrid::find_fwd(*dfa, cache, input);
      if (!end.ok()) return state.SkipWithError(("search failed: " + end.error().debug()).c_str());
      if (!end.value()) break;
      const std::size_t e = end.value()->offset;
      ++matches;
      at = e > at ? e : e + 1;
      peak = std::max(peak, cache.memory_usage());
    }
  }
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.counters["peak_memory_usage"] = static_cast<double>(peak);
  state.counters["cache_capacity"] = static_cast<double>(dfa->cache_capacity());
  state.counters["clears"] = static_cast<double>(cache.clear_count());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AllMatches_Hybrid)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A DFA of some 2^30 states: it outgrows the cache, clears, and gives up.
void BM_Outgrown_Hybrid(benchmark::State& state) {
  const std::optional<nfa::thompson::NFA> nfa = compile("(?s-u)[a-z].{30}\\x00");
  if (!nfa) return state.SkipWithError("pattern does not compile");
  const std::optional<hybrid::DFA> dfa = build(*nfa);
  if (!dfa) return state.SkipWithError("DFA does not build");
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t gave_up_at = 0;
  std::size_t peak = 0;
  std::size_t clears = 0;
  for (auto _ : state) {
    hybrid::Cache cache(*dfa);
    SearchInput input(text);
    const hybrid::SearchResult end = hybrid::find_fwd(*dfa, cache, input);
    gave_up_at = end.ok() ? text.size() : end.error().kind().offset;
    peak = std::max(peak, cache.memory_usage());
    clears = cache.clear_count();
  }
  state.counters["gave_up_at"] = static_cast<double>(gave_up_at);
  state.counters["peak_memory_usage"] = static_cast<double>(peak);
  state.counters["cache_capacity"] = static_cast<double>(dfa->cache_capacity());
  state.counters["clears"] = static_cast<double>(clears);
}
BENCHMARK(BM_Outgrown_Hybrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllMatches_RE2(benchmark::State& state) {
  zk::bench::all_matches_re2(state, kPatterns[state.range(0)].peers, zk::bench::large_text_haystack());
}
BENCHMARK(BM_AllMatches_RE2)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllMatches_PCRE2_JIT(benchmark::State& state) {
  zk::bench::all_matches_pcre2_jit(state, kPatterns[state.range(0)].peers, zk::bench::large_text_haystack());
}
BENCHMARK(BM_AllMatches_PCRE2_JIT)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
