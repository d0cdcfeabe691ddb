// The meta regex on the 256 MiB text haystack: every match of one, two and
// eight literals and of a 3,000-word alternation (the literal-only
// strategies), and the cost of one search of a 16-byte haystack (the
// front door's fixed cost, a literal-only and a Core regex), against RE2
// and PCRE2's JIT on the same patterns. Each zk benchmark reports its
// strategy's name as its label.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/peers.h"
#include "bench/text_haystack.h"
#include "regex/meta/builder.h"
#include "regex/meta/regex.h"

namespace {

using namespace zk::regex;

// 3,000 distinct words of the haystack, at least five letters long, joined
// by "|".
std::string word_alternation() {
  const std::vector<std::string> words = zk::bench::distinct_words(zk::bench::large_text_haystack(), 3000, 5);
  std::string out;
  // The words are joined without escaping, so each must be free of regex metacharacters. The
  // separator goes before every word but the first ("ab" and "cd" give "ab|cd"): a stray "|" would
  // add an empty alternative, which matches anywhere.
  for (const std::string& w : words) out += (out.empty() ? "" : "|") + w;
  return out;
}

// Maps a benchmark's range(0) to its pattern; 3 and every other value not listed reach the word
// alternation. That one is built at its first use and kept, so the haystack is scanned for words
// once per process, and the benchmarks that ask for it get the same pattern.
std::string pattern_of(int which) {
  switch (which) {
    case 0: return "__attribute__";
    case 1: return "__attribute__|__restrict";
    case 2: return "uint32_t|size_t|struct|define|return|unsigned|static|typedef";
    default: {
      static const std::string words = word_alternation();
      return words;
    }
  }
}

// Indexed by the same range(0) as pattern_of, so the order here must follow its cases.
const char* const kPatternNames[] = {"one literal", "two literals", "eight literals", "3000 words"};

// `matches` is the total over all iterations, hence the division: 30 matches in 3 iterations
// report 10. `bytes` is the size of one pass.
void finish(benchmark::State& state, std::size_t matches, std::size_t bytes) {
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_AllMatches_zk(benchmark::State& state) {
  const std::string pattern = pattern_of(static_cast<int>(state.range(0)));
  auto built = meta::Builder().build_many_from_strings(std::vector<std::string>{pattern});
  if (!built.ok()) return state.SkipWithError("the pattern did not build");
  const meta::Regex& regex = built.value();
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t matches = 0;
  for (auto _ : state) {
    util::SearchInput input(text);
    // After an empty match at the very end the start is one past the end, and this test then ends
    // the pass.
    while (input.start() <= input.end()) {
      const std::optional<util::PatternMatch> m = regex.search(input);
      if (!m) break;
      ++matches;
      // An empty match at 5 resumes at 6, since resuming at 5 would find it again forever; a match
      // over 5 to 9 resumes at 9.
      input.set_start(m->is_empty() ? m->end() + 1 : m->end());
    }
  }
  state.SetLabel(std::string(kPatternNames[state.range(0)]) + ": " + regex.strategy_name());
  finish(state, matches, text.size());
}
// The range runs over the four cases of pattern_of. Three iterations are fixed because each one is
// a whole pass over the haystack.
BENCHMARK(BM_AllMatches_zk)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef ZK_BENCH_RE2
void BM_AllMatches_RE2(benchmark::State& state) {
  const std::string pattern = pattern_of(static_cast<int>(state.range(0)));
  RE2::Options options;
  // RE2's memory budget covers the compiled program and its DFA states. With a small one, a large
  // alternation can be refused or pushed onto a slower engine.
  options.set_max_mem(1 << 30);
  const RE2 re(pattern, options);
  if (!re.ok()) return state.SkipWithError("the first peer refused the pattern");
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t matches = 0;
  for (auto _ : state) {
    std::size_t at = 0;
    re2::StringPiece m;
    // The whole text is passed with a start position, not a cut-off tail, so `m` points into
    // `text`. One submatch is asked for: the match itself.
    while (at <= text.size() && re.Match(text, at, text.size(), RE2::UNANCHORED, &m, 1)) {
      ++matches;
      const std::size_t start = static_cast<std::size_t>(m.data() - text.data());
      at = m.empty() ? start + 1 : start + m.size();
    }
  }
  state.SetLabel(kPatternNames[state.range(0)]);
  finish(state, matches, text.size());
}
#else
// A stand-alone definition keeps the registration below valid without the library; the run then
// reports the reason it was skipped.
void BM_AllMatches_RE2(benchmark::State& state) { state.SkipWithError("RE2 (libre2-dev) is not installed"); }
#endif
BENCHMARK(BM_AllMatches_RE2)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef ZK_BENCH_PCRE2
// Owns a compiled pattern and its match data. The match data is created only after both the
// compile and the JIT compile succeed, so ok() needs to test nothing else.
struct Pcre2 {
  explicit Pcre2(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset, nullptr);
    if (code != nullptr && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0) {
      data = pcre2_match_data_create_from_pattern(code, nullptr);
    }
  }
  ~Pcre2() {
    if (data != nullptr) pcre2_match_data_free(data);
    if (code != nullptr) pcre2_code_free(code);
  }
  bool ok() const { return data != nullptr; }
  // The match at or after `at`, as its two offsets; false when none.
  bool find(std::string_view text, std::size_t at, std::size_t& start, std::size_t& end) const {
    // pcre2_jit_match skips the argument checks of pcre2_match and needs JIT code, so call this
    // only when ok() holds. A negative result, be it no match or an error, answers false and
    // leaves `start` and `end` as they were.
    if (pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, 0, data, nullptr) <= 0) {
      return false;
    }
    // The offsets live in `data` and the next search overwrites them, so they are copied out. For
    // the same reason one object cannot serve two threads at once, although find is const.
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    start = ov[0];
    end = ov[1];
    return true;
  }
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
};

void BM_AllMatches_PCRE2_JIT(benchmark::State& state) {
  const Pcre2 re(pattern_of(static_cast<int>(state.range(0))));
  if (!re.ok()) return state.SkipWithError("the second peer's JIT is not available for the pattern");
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t matches = 0;
  for (auto _ : state) {
    std::size_t at = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    // `at` can be one past the end after an empty match there; the bound is tested first because
    // find passes the offset on unchecked.
    while (at <= text.size() && re.find(text, at, start, end)) {
      ++matches;
      at = end == start ? end + 1 : end;
    }
  }
  state.SetLabel(kPatternNames[state.range(0)]);
  finish(state, matches, text.size());
}
#else
void BM_AllMatches_PCRE2_JIT(benchmark::State& state) {
  state.SkipWithError("PCRE2 (libpcre2-dev) is not installed");
}
#endif
BENCHMARK(BM_AllMatches_PCRE2_JIT)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// One search of a 16-byte haystack: a literal-only regex and a Core regex.
const char* const kShortPatterns[] = {"nothing", "[a-z]+ing"};
const char* const kShortNames[] = {"literal", "class and literal"};
// Both short patterns match the same bytes, "nothing" at 8 to 15.
constexpr std::string_view kShortHaystack = "this is nothing!";

void BM_ShortSearch_zk(benchmark::State& state) {
  auto built = meta::Builder().build_many_from_strings(std::vector<std::string>{kShortPatterns[state.range(0)]});
  if (!built.ok()) return state.SkipWithError("the pattern did not build");
  const meta::Regex& regex = built.value();
  // Built once outside the loop, so that the timed part is the search alone.
  const util::SearchInput input(kShortHaystack);
  for (auto _ : state) {
    std::optional<util::PatternMatch> m = regex.search(input);
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel(std::string(kShortNames[state.range(0)]) + ": " + regex.strategy_name());
}
BENCHMARK(BM_ShortSearch_zk)->DenseRange(0, 1);

#ifdef ZK_BENCH_RE2
void BM_ShortSearch_RE2(benchmark::State& state) {
  const RE2 re(kShortPatterns[state.range(0)]);
  re2::StringPiece text(kShortHaystack.data(), kShortHaystack.size());
  for (auto _ : state) {
    re2::StringPiece m;
    bool found = re.Match(text, 0, text.size(), RE2::UNANCHORED, &m, 1);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel(kShortNames[state.range(0)]);
}
#else
void BM_ShortSearch_RE2(benchmark::State& state) { state.SkipWithError("RE2 (libre2-dev) is not installed"); }
#endif
BENCHMARK(BM_ShortSearch_RE2)->DenseRange(0, 1);

#ifdef ZK_BENCH_PCRE2
void BM_ShortSearch_PCRE2_JIT(benchmark::State& state) {
  const Pcre2 re(kShortPatterns[state.range(0)]);
  if (!re.ok()) return state.SkipWithError("the second peer's JIT is not available for the pattern");
  for (auto _ : state) {
    std::size_t start = 0;
    std::size_t end = 0;
    bool found = re.find(kShortHaystack, 0, start, end);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(end);
  }
  state.SetLabel(kShortNames[state.range(0)]);
}
#else
void BM_ShortSearch_PCRE2_JIT(benchmark::State& state) {
  state.SkipWithError("PCRE2 (libpcre2-dev) is not installed");
}
#endif
BENCHMARK(BM_ShortSearch_PCRE2_JIT)->DenseRange(0, 1);

}  // namespace

BENCHMARK_MAIN();
