// The sparse DFA: loading its serialised form, and its forward search over
// the 256 MiB text haystack (text_haystack.h) against the owned dense DFA
// it was written from.
//
// Load: `sparse::DFA::from_bytes` over the sparse form of DFAs of growing
// size (a few KiB to several MiB), reported as bytes of serialised DFA per
// second; validation reads every state once, so the rate should not fall
// with the size.
//
// All matches: every leftmost match of a small pattern, the next search
// starting at the previous end, over the same automaton by `dense::find_fwd`
// (owned tables), `dense::find_fwd_static` (the dense form written and
// loaded, its tables borrowed) and `sparse::find_fwd_static` (the sparse
// form written and loaded), each with acceleration on and off. The patterns
// are those of the dense DFA's benchmark.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/compile_nfa.h"
#include "bench/text_haystack.h"
#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/sparse.h"
#include "regex/dfa/sparse_search.h"
#include "regex/dfa/testing/byte_writer.h"
#include "regex/dfa/testing/dense_writer.h"
#include "regex/dfa/testing/sparse_writer.h"

namespace {

using namespace zk::regex;
using util::SearchInput;

const char* const kSearchPatterns[] = {
    "(?-u)[0-9]{4}-[0-9]{2}-[0-9]{2}",
    "(?-u)[a-z]+ing",
    "(?s-u)/\\*[^*]*\\*",
    "(?-u)\\([^()]*\\)",
};

// Growing serialised sizes.
const char* const kLoadPatterns[] = {
    "(?-u)[a-z]+ing",
    "\\w+@\\w+",
    "\\w{4}[0-9]",
    "\\w{30}",
    "\\w{60}",
};

std::optional<dfa::dense::DFA> build(const std::string& pattern, bool accelerate) {
  nfa::thompson::Config nfa_config;
  nfa_config.set_utf8(pattern.rfind("(?-u)", 0) != 0 && pattern.rfind("(?s-u)", 0) != 0);
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(pattern, nfa_config);
  if (!nfa) return std::nullopt;
  dfa::dense::Config config;
  config.set_accelerate(accelerate).set_unicode_word_boundary(true).set_dfa_size_limit(std::size_t{256} << 20);
  dfa::dense::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(*nfa);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// range(0): the pattern.
void BM_FromBytes_Sparse(benchmark::State& state) {
  const std::optional<dfa::dense::DFA> owned = build(kLoadPatterns[state.range(0)], true);
  if (!owned) return state.SkipWithError("DFA does not build");
  const std::vector<std::uint8_t> bytes = dfa::testing::write_sparse(*owned);
  for (auto _ : state) {
    const dfa::sparse::LoadResult loaded = dfa::sparse::DFA::from_bytes(bytes);
    if (!loaded.ok()) return state.SkipWithError("the written form does not load");
    benchmark::DoNotOptimize(loaded.value().second);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["states"] = static_cast<double>(owned->state_len());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FromBytes_Sparse)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Every leftmost match of `text`, each search from the previous end.
template <class Find>
std::size_t all_matches(const std::string& text, Find&& find) {
  std::size_t matches = 0;
  SearchInput input(text);
  std::size_t at = 0;
  while (at <= text.size()) {
    input.set_start(at);
    const auto end = find(input);
    if (!end.ok() || !end.value()) break;
    const std::size_t e = end.value()->offset;
    ++matches;
    at = e > at ? e : e + 1;
  }
  return matches;
}

// range(0): the pattern; range(1): acceleration; range(2): 0 the owned
// dense DFA, 1 the dense DFA loaded from its written form, 2 the sparse DFA
// written from it.
void BM_AllMatches_Fwd(benchmark::State& state) {
  const bool accelerate = state.range(1) != 0;
  const std::optional<dfa::dense::DFA> owned = build(kSearchPatterns[state.range(0)], accelerate);
  if (!owned) return state.SkipWithError("DFA does not build");
  const std::vector<std::uint8_t> bytes = dfa::testing::write_sparse(*owned);
  const dfa::sparse::LoadResult loaded = dfa::sparse::DFA::from_bytes(bytes);
  if (!loaded.ok()) return state.SkipWithError("the written form does not load");
  const dfa::sparse::DFA& sparse = loaded.value().first;
  // 8-aligned storage: the dense form is used in place as 32-bit words.
  const dfa::testing::AlignedBytes dense_bytes(dfa::testing::write_dense(*owned));
  const auto borrowed = dfa::dense::DFA::from_bytes(dense_bytes.span());
  if (!borrowed.ok()) return state.SkipWithError("the written dense form does not load");
  const dfa::dense::DFA& loaded_dense = borrowed.value().first;
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t matches = 0;
  for (auto _ : state) {
    if (state.range(2) == 0) {
      matches += all_matches(text, [&](const SearchInput& input) { return dfa::dense::find_fwd(*owned, input); });
    } else if (state.range(2) == 1) {
      matches += all_matches(text, [&](const SearchInput& input) {
        return dfa::dense::find_fwd_static(loaded_dense, input);
      });
    } else {
      matches += all_matches(text, [&](const SearchInput& input) { return dfa::sparse::find_fwd_static(sparse, input); });
    }
  }
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AllMatches_Fwd)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
