// Dense DFAs loaded from bytes: the time to load (parse, and parse plus
// validate) per byte of serialised DFA, and searches over the loaded,
// borrowed tables (`dense::find_fwd_static`) against the owned-table search
// (`dense::find_fwd`) of the same DFA over the 256 MiB text haystack
// (text_haystack.h). No outside library reads this format, so there is no
// peer: the owned DFA is the reference the borrowed one must keep up with.
//
// Load: DFAs of Unicode word repetitions, from tens of KiB to several MiB
// serialised, written by the test writer into 4-aligned storage.
// Search: all leftmost matches, the next search starting at the previous
// end, of the dense benchmark's patterns, with acceleration on and off.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/compile_nfa.h"
#include "bench/text_haystack.h"
#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/testing/dense_writer.h"

namespace {

using namespace zk::regex;
using util::SearchInput;

std::optional<dfa::dense::DFA> build(const std::string& pattern, bool utf8, bool accelerate) {
  nfa::thompson::Config nfa_config;
  nfa_config.set_utf8(utf8);
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(pattern, nfa_config);
  if (!nfa) return std::nullopt;
  dfa::dense::Config config;
  config.set_accelerate(accelerate).set_starts_for_each_pattern(true);
  dfa::dense::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(*nfa);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// Serialised bytes in 4-aligned storage.
struct Serialised {
  std::vector<std::uint32_t> words;
  std::size_t len = 0;
  std::span<const std::uint8_t> bytes() const { return {reinterpret_cast<const std::uint8_t*>(words.data()), len}; }
};

Serialised serialise(const dfa::dense::DFA& dfa) {
  const std::vector<std::uint8_t> bytes = dfa::testing::write_dense(dfa);
  Serialised out;
  out.words.resize((bytes.size() + 3) / 4);
  std::memcpy(out.words.data(), bytes.data(), bytes.size());
  out.len = bytes.size();
  return out;
}

const char* const kLoadPatterns[] = {"\\w", "\\w{2}", "\\w{4}", "\\w{8}"};

// range(0): the pattern; range(1): 1 to validate too, 0 to parse only.
void BM_FromBytes_Dense(benchmark::State& state) {
  const std::optional<dfa::dense::DFA> dfa = build(kLoadPatterns[state.range(0)], true, true);
  if (!dfa) return state.SkipWithError("DFA does not build");
  const Serialised serialised = serialise(*dfa);
  const bool validate = state.range(1) != 0;
  for (auto _ : state) {
    auto loaded = validate ? dfa::dense::DFA::from_bytes(serialised.bytes())
                           : dfa::dense::DFA::from_bytes_unchecked(serialised.bytes());
    if (!loaded.ok()) return state.SkipWithError("written DFA does not load");
    benchmark::DoNotOptimize(loaded.value().second);
  }
  state.counters["states"] = static_cast<double>(dfa->state_len());
  state.counters["KiB"] = static_cast<double>(serialised.len) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * serialised.len));
}
BENCHMARK(BM_FromBytes_Dense)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

const char* const kSearchPatterns[] = {
    "(?-u)[0-9]{4}-[0-9]{2}-[0-9]{2}",
    "(?-u)[a-z]+ing",
    "(?s-u)/\\*[^*]*\\*",
    "(?-u)\\([^()]*\\)",
};

// range(0): the pattern; range(1): acceleration; range(2): 1 for the
// loaded DFA and `find_fwd_static`, 0 for the owned DFA and `find_fwd`.
void BM_AllMatches_Dense(benchmark::State& state) {
  const std::optional<dfa::dense::DFA> owned = build(kSearchPatterns[state.range(0)], false, state.range(1) != 0);
  if (!owned) return state.SkipWithError("DFA does not build");
  const Serialised serialised = serialise(*owned);
  auto loaded = dfa::dense::DFA::from_bytes(serialised.bytes());
  if (!loaded.ok()) return state.SkipWithError("written DFA does not load");
  const bool borrowed = state.range(2) != 0;
  const dfa::dense::DFA& dfa = borrowed ? loaded.value().first : *owned;
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t matches = 0;
  for (auto _ : state) {
    SearchInput input(text);
    std::size_t at = 0;
    while (at <= text.size()) {
      input.set_start(at);
      const dfa::dense::FindResult end =
          borrowed ? dfa::dense::find_fwd_static(dfa, input) : dfa::dense::find_fwd(dfa, input);
      if (!end.ok() || !end.value()) break;
      const std::size_t e = end.value()->offset;
      ++matches;
      at = e > at ? e : e + 1;
    }
  }
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AllMatches_Dense)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
