// The reverse strategies on the 256 MiB text haystack (text_haystack.h),
// each with its strategy and with the Core alone over the same engines,
// against RE2 and PCRE2's JIT on the same pattern and text: every leftmost
// match, the next search starting at the previous end. Each zk benchmark
// reports its strategy's name as its label.
//
// Reverse suffix: a digit run followed by an ordinal ending ("[0-9]+th"),
// which has no prefix literal; the strategy searches for "th" (frequent in
// the text) and scans back from each occurrence.
//
// Reverse anchored: a letter run anchored at the end ("[a-z]+\z"), one
// search over the first MiB of the text and over all 256 MiB, each ending
// in the same letter run. The strategy reads back from the end only as far
// as the run reaches, so both lengths take the same time; the Core alone
// and the peers read the haystack forwards.
//
// Reverse inner: word, space and a rare name between word runs
// ("\w+\s+Holmes\s+\w+", absent from the text), and the same shape around an
// identifier the text holds now and then; the strategy searches for the
// name and scans back, then forwards, from each occurrence. The line-by-line
// form of the first, against grep -c on the same text as a page-cached
// file, is in bench_regexmatcher.cpp, the regex-backed matcher's harness.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/peer_all_matches.h"
#include "bench/text_haystack.h"
#include "regex/meta/builder.h"
#include "regex/meta/core.h"
#include "regex/meta/regex.h"
#include "regex/meta/regex_info.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/pattern_text.h"
#include "regex/syntax/hir/translate.h"

namespace {

using namespace zk::regex;

constexpr const char* kSuffixPattern = "[0-9]+th";

// The regex of `pattern` as the strategy choice builds it.
std::optional<meta::Regex> chosen(const std::string& pattern) {
  auto built = meta::Builder().build_many_from_strings(std::vector<std::string>{pattern});
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// The regex of `pattern` answering through the Core alone, with the prefix
// prefilter the choice would give it (none for these patterns).
std::optional<meta::Regex> core_alone(const std::string& pattern) {
  const std::optional<syntax::ast::PatternText> text = syntax::ast::PatternText::from_utf8(pattern);
  if (!text) return std::nullopt;
  auto parsed = syntax::ast::Parser().parse(*text);
  if (!parsed.ok()) return std::nullopt;
  auto translated = syntax::hir::Translator().translate(pattern, parsed.value());
  if (!translated.ok()) return std::nullopt;
  const syntax::hir::Hir hir = std::move(translated).value();
  const syntax::hir::Hir* hirs[] = {&hir};
  meta::RegexInfo info(meta::Config(), hirs);
  auto core = meta::Core::new_(info, std::nullopt, hirs);
  if (!core.ok()) return std::nullopt;
  return meta::Regex(meta::StrategyHandle(std::move(core).value()), info);
}

void all_matches(benchmark::State& state, const std::optional<meta::Regex>& regex) {
  if (!regex) return state.SkipWithError("the pattern did not build");
  const std::string& text = zk::bench::large_text_haystack();
  std::size_t matches = 0;
  for (auto _ : state) {
    util::SearchInput input(text);
    while (input.start() <= input.end()) {
      const std::optional<util::PatternMatch> m = regex->search(input);
      if (!m) break;
      ++matches;
      input.set_start(m->is_empty() ? m->end() + 1 : m->end());
    }
  }
  state.SetLabel(regex->strategy_name());
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReverseSuffix_Strategy(benchmark::State& state) { all_matches(state, chosen(kSuffixPattern)); }
BENCHMARK(BM_ReverseSuffix_Strategy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReverseSuffix_CoreAlone(benchmark::State& state) { all_matches(state, core_alone(kSuffixPattern)); }
BENCHMARK(BM_ReverseSuffix_CoreAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReverseSuffix_RE2(benchmark::State& state) {
  zk::bench::all_matches_re2(state, kSuffixPattern, zk::bench::large_text_haystack());
}
BENCHMARK(BM_ReverseSuffix_RE2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReverseSuffix_PCRE2_JIT(benchmark::State& state) {
  zk::bench::all_matches_pcre2_jit(state, kSuffixPattern, zk::bench::large_text_haystack());
}
BENCHMARK(BM_ReverseSuffix_PCRE2_JIT)->Unit(benchmark::kMillisecond)->UseRealTime();

// The haystack of the reverse-anchored rows: the first `len` bytes of the
// shared text followed by a space and a letter run.
const std::string& anchored_haystack(std::size_t len) {
  static std::string small;
  static std::string large;
  std::string& out = len < zk::bench::large_text_haystack().size() ? small : large;
  if (out.empty()) out = zk::bench::large_text_haystack().substr(0, len) + " zarnok";
  return out;
}

constexpr const char* kAnchoredPattern = "[a-z]+\\z";
constexpr std::int64_t kSmall = std::int64_t{1} << 20;
constexpr std::int64_t kLarge = std::int64_t{256} << 20;

void one_search(benchmark::State& state, const std::optional<meta::Regex>& regex) {
  if (!regex) return state.SkipWithError("the pattern did not build");
  const std::string& text = anchored_haystack(static_cast<std::size_t>(state.range(0)));
  std::size_t matches = 0;
  for (auto _ : state) {
    const std::optional<util::PatternMatch> m = regex->search(util::SearchInput(text));
    matches += m ? 1 : 0;
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel(regex->strategy_name());
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}

void BM_ReverseAnchored_Strategy(benchmark::State& state) { one_search(state, chosen(kAnchoredPattern)); }
BENCHMARK(BM_ReverseAnchored_Strategy)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReverseAnchored_CoreAlone(benchmark::State& state) { one_search(state, core_alone(kAnchoredPattern)); }
BENCHMARK(BM_ReverseAnchored_CoreAlone)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The peers through their all-matches loops: the one match, then an empty
// search at the end.
void BM_ReverseAnchored_RE2(benchmark::State& state) {
  zk::bench::all_matches_re2(state, kAnchoredPattern, anchored_haystack(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ReverseAnchored_RE2)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReverseAnchored_PCRE2_JIT(benchmark::State& state) {
  zk::bench::all_matches_pcre2_jit(state, kAnchoredPattern,
                                   anchored_haystack(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ReverseAnchored_PCRE2_JIT)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->UseRealTime();
//
const char* const kInnerPatterns[] = {"\\w+\\s+Holmes\\s+\\w+", "\\w+\\s+timespec\\s+\\w+"};

void BM_ReverseInner_Strategy(benchmark::State& state) {
  all_matches(state, chosen(kInnerPatterns[state.range(0)]));
}
BENCHMARK(BM_ReverseInner_Strategy)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReverseInner_CoreAlone(benchmark::State& state) {
  all_matches(state, core_alone(kInnerPatterns[state.range(0)]));
}
BENCHMARK(BM_ReverseInner_CoreAlone)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReverseInner_RE2(benchmark::State& state) {
  zk::bench::all_matches_re2(state, kInnerPatterns[state.range(0)], zk::bench::large_text_haystack());
}
BENCHMARK(BM_ReverseInner_RE2)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReverseInner_PCRE2_JIT(benchmark::State& state) {
  zk::bench::all_matches_pcre2_jit(state, kInnerPatterns[state.range(0)], zk::bench::large_text_haystack());
}
BENCHMARK(BM_ReverseInner_PCRE2_JIT)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
