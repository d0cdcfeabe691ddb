// The dense DFA's searches over the 256 MiB text haystack (text_haystack.h)
// against RE2 and PCRE2's JIT on the same patterns and text.
//
// All matches: every leftmost match of a small pattern, the next search
// starting at the previous end: the forward scan alone (the match ends), the
// forward and the reverse scan (whole matches, as the meta regex finds
// them), each with acceleration on and off. The patterns: a date shape of
// digits and dashes, words ending in "ing", a C comment opener up to its
// first star (a state that leaves only on "*") and a parenthesised list
// (a state that leaves only on "(" or ")"). The peers find whole matches.
//
// Build: the time to determinise, shuffle and accelerate each pattern's
// forward DFA within the meta regex's limit (a quarter of 40 KiB) and the
// matcher's (a quarter of 1 MiB), with its `memory_usage` as a counter (0
// when the limit refuses the DFA).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bench/compile_nfa.h"
#include "bench/peer_all_matches.h"
#include "bench/text_haystack.h"
#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/nfa/compiler.h"

namespace {

using namespace zk::regex;
using util::SearchInput;

const zk::bench::PeerPattern kPatterns[] = {
    {"(?-u)[0-9]{4}-[0-9]{2}-[0-9]{2}", "[0-9]{4}-[0-9]{2}-[0-9]{2}"},
    {"(?-u)[a-z]+ing", "[a-z]+ing"},
    {"(?s-u)/\\*[^*]*\\*", "(?s)/\\*[^*]*\\*"},
    {"(?-u)\\([^()]*\\)", "\\([^()]*\\)"},
};

std::optional<nfa::thompson::NFA> compile(const std::string& pattern, bool reverse) {
  nfa::thompson::Config config;
  config.set_utf8(false).set_reverse(reverse);
  if (reverse) config.set_which_captures(nfa::thompson::CaptureSelection::None);
  return zk::bench::compile_nfa(pattern, config);
}

std::optional<dfa::dense::DFA> build(const nfa::thompson::NFA& nfa, dfa::dense::Config config) {
  dfa::dense::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// range(0): the pattern; range(1): acceleration; range(2): whole matches.
void BM_AllMatches_Dense(benchmark::State& state) {
  const zk::bench::PeerPattern& pattern = kPatterns[state.range(0)];
  const bool accelerate = state.range(1) != 0;
  const bool whole = state.range(2) != 0;
  const std::optional<nfa::thompson::NFA> forward = compile(pattern.ours, false);
  const std::optional<nfa::thompson::NFA> reverse = compile(pattern.ours, true);
  if (!forward || !reverse) return state.SkipWithError("pattern does not compile");
  dfa::dense::Config fwd_config;
  fwd_config.set_accelerate(accelerate);
  dfa::dense::Config rev_config;
  rev_config.set_accelerate(accelerate).set_starts(dfa::StartSupport::Anchored).set_match_kind(util::MatchKind::All);
  const std::optional<dfa::dense::DFA> fwd = build(*forward, fwd_config);
  const std::optional<dfa::dense::DFA> rev = build(*reverse, rev_config);
  if (!fwd || !rev) return state.SkipWithError("DFA does not build");
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t matches = 0;
  for (auto _ : state) {
    SearchInput input(text);
    std::size_t at = 0;
    while (at <= text.size()) {
      input.set_start(at);
      const dfa::dense::FindResult end = dfa::dense::find_fwd(*fwd, input);
      if (!end.ok() || !end.value()) break;
      const std::size_t e = end.value()->offset;
      if (whole) {
        SearchInput back(text);
        back.set_span({at, e});
        back.set_anchored(util::AnchoredMode::yes());
        const dfa::dense::FindResult start = dfa::dense::find_rev(*rev, back);
        benchmark::DoNotOptimize(start.ok());
      }
      ++matches;
      at = e > at ? e : e + 1;
    }
  }
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.counters["accelerated"] = static_cast<double>(fwd->accelerators().len());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AllMatches_Dense)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AllMatches_RE2(benchmark::State& state) {
  zk::bench::all_matches_re2(state, kPatterns[state.range(0)].peers, zk::bench::large_text_haystack());
}
BENCHMARK(BM_AllMatches_RE2)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllMatches_PCRE2_JIT(benchmark::State& state) {
  zk::bench::all_matches_pcre2_jit(state, kPatterns[state.range(0)].peers, zk::bench::large_text_haystack());
}
BENCHMARK(BM_AllMatches_PCRE2_JIT)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the pattern; range(1): the size limit of each DFA in bytes.
void BM_Build_Dense(benchmark::State& state) {
  const std::optional<nfa::thompson::NFA> nfa = compile(kPatterns[state.range(0)].ours, false);
  if (!nfa) return state.SkipWithError("pattern does not compile");
  dfa::dense::Config config;
  const std::size_t limit = static_cast<std::size_t>(state.range(1));
  config.set_dfa_size_limit(limit).set_determinize_size_limit(limit).set_starts_for_each_pattern(true);
  std::size_t memory = 0;
  for (auto _ : state) {
    const std::optional<dfa::dense::DFA> dfa = build(*nfa, config);
    memory = dfa ? dfa->memory_usage() : 0;
    benchmark::DoNotOptimize(memory);
  }
  state.counters["memory_usage"] = static_cast<double>(memory);
}
BENCHMARK(BM_Build_Dense)->ArgsProduct({{0, 1, 2, 3}, {10 << 10, 256 << 10}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
