// Dense DFA minimisation time on DFAs of about 1,000 to 100,000 states.
//
// Each pattern's forward DFA is determinised and shuffled once (without
// acceleration, which runs after minimisation); every iteration minimises
// a fresh copy of it, the copy made outside the timing. The patterns:
// "the n-th byte from the end is an a" over {a, b}, whose DFAs of about
// 2^n states are nearly minimal (the refinement must split down to single
// states); a bounded repetition of two-class pairs, whose DFAs carry many
// states that minimisation merges; bounded repetitions of the Unicode word
// class in UTF-8, with many byte classes. Counters: the states before and after.
// No outside library minimises DFAs: there is no peer.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>

#include "bench/compile_nfa.h"
#include "regex/dfa/dense.h"
#include "regex/dfa/minimize.h"
#include "regex/nfa/compiler.h"

namespace {

using namespace zk::regex;

const char* const kPatterns[] = {
    "(?-u)[ab]*a[ab]{8}",
    "(?-u)[ab]*a[ab]{11}",
    "(?-u)[ab]*a[ab]{14}",
    "(?-u)(?:[a-f][0-9]|[0-9][a-f]){0,40}x",
    "(?-u)(?:[a-f][0-9]|[0-9][a-f]){0,70}x",
    "(?-u)(?:[a-f][0-9]|[0-9][a-f]){0,220}x",
    "\\w{3}",
    "\\w{10}",
};

std::optional<dfa::dense::DFA> unminimised(const std::string& pattern) {
  nfa::thompson::Config config;
  config.set_utf8(pattern.rfind("(?-u)", 0) != 0);
  std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(pattern, config);
  if (!nfa) return std::nullopt;
  dfa::dense::Config dense;
  dense.set_accelerate(false).set_specialize_start_states(true).set_minimize(false);
  dfa::dense::Builder builder;
  builder.configure(dense);
  auto built = builder.build_from_nfa(*nfa);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

void BM_Minimize(benchmark::State& state) {
  const std::string pattern = kPatterns[state.range(0)];
  state.SetLabel(pattern);
  const std::optional<dfa::dense::DFA> dfa = unminimised(pattern);
  if (!dfa) {
    state.SkipWithError("the pattern does not build");
    return;
  }
  std::size_t after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dfa::dense::DFA copy = *dfa;
    state.ResumeTiming();
    dfa::Minimizer(copy).run();
    after = copy.state_len();
    benchmark::DoNotOptimize(copy);
  }
  state.counters["states"] = static_cast<double>(dfa->state_len());
  state.counters["minimal"] = static_cast<double>(after);
  state.counters["states/s"] = benchmark::Counter(static_cast<double>(dfa->state_len()) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Minimize)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
