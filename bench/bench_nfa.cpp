// NFA construction: the time from pattern text to a Thompson NFA, split into
// parse + translate and compile, with the NFA's accounted memory, against
// RE2's constructor (which parses and compiles its own program) on the same
// patterns: large Unicode classes, a 100,000-word alternation, and a counted
// repetition that exceeds a 10 MiB limit (the time to the size-limit error).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "regex/nfa/compiler.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/translate.h"

#ifdef ZK_BENCH_RE2
#include <re2/re2.h>
#endif

namespace {

using namespace zk::regex;

// Times each stage of turning a pattern into an NFA, over one fixed table of patterns. The table
// is built once, and a static initializer registers a group of benchmarks per entry before main
// runs, handing each a pointer to its entry. In the benchmarks, pattern text passes through
// translate to an Hir and through compile to an NFA or an error. Work done before a benchmark's
// loop is left out of its time, which is how the stages are separated.
constexpr std::uint64_t kTenMiB = 10u << 20;

struct Pattern {
  const char* name;
  std::string text;
  std::optional<std::uint64_t> limit;  // the NFA size limit (and RE2's max_mem)
  // RE2's \w is ASCII only: give it the ranges of ours instead.
  bool explicit_class_for_re2 = false;
};

// The fixed seed gives the same words on every run, so timings stay comparable. Each word has 3 to
// 10 lowercase letters (3 plus a remainder of 0 to 7).
std::string word_alternation() {
  std::mt19937 rng(100000);
  std::set<std::string> seen;
  std::string out;
  while (seen.size() < 100000) {
    std::string word;
    const std::size_t len = 3 + rng() % 8;
    for (std::size_t i = 0; i < len; ++i) word += static_cast<char>('a' + rng() % 26);
    // A repeated word is dropped before it reaches the output; the loop counts the set, so exactly
    // 100,000 distinct alternatives result.
    if (!seen.insert(word).second) continue;
    if (!out.empty()) out += '|';
    out += word;
  }
  return out;
}

// Benchmarks keep pointers to these elements until they run, so the vector must stay static and
// never be resized.
const std::vector<Pattern>& patterns() {
  static const std::vector<Pattern> all = {
      {"word", "\\w", std::nullopt, true},
      {"letter", "\\pL", std::nullopt},
      {"not_a", "[^a]", std::nullopt},
      {"words_100k", word_alternation(), std::nullopt},
      {"word100x100_limit", "(?:\\w{100}){100}", kTenMiB},
  };
  return all;
}

// Gives nullopt when the text is not UTF-8, does not parse or does not translate; the cause is
// dropped.
std::optional<syntax::hir::Hir> translate(const std::string& pattern) {
  std::optional<syntax::ast::PatternText> text = syntax::ast::PatternText::from_utf8(pattern);
  if (!text) return std::nullopt;
  syntax::ast::Parser parser;
  auto parsed = parser.parse(*text);
  if (!parsed.ok()) return std::nullopt;
  syntax::hir::Translator translator;
  auto translated = translator.translate(pattern, parsed.value());
  if (!translated.ok()) return std::nullopt;
  return std::move(translated).value();
}

nfa::thompson::BuildResult<nfa::thompson::NFA> compile(const syntax::hir::Hir& hir, const Pattern& p) {
  nfa::thompson::Compiler compiler;
  compiler.configure(nfa::thompson::Config().set_nfa_size_limit(p.limit));
  return compiler.build_from_hirs(std::span<const syntax::hir::Hir>(&hir, 1));
}

void BM_ParseTranslate(benchmark::State& state, const Pattern* p) {
  for (auto _ : state) {
    std::optional<syntax::hir::Hir> hir = translate(p->text);
    if (!hir) {
      state.SkipWithError("pattern does not translate");
      return;
    }
    benchmark::DoNotOptimize(&*hir);
  }
}

// Translates once before the loop, so only the compiler is timed.
void BM_Compile(benchmark::State& state, const Pattern* p) {
  std::optional<syntax::hir::Hir> hir = translate(p->text);
  if (!hir) {
    state.SkipWithError("pattern does not translate");
    return;
  }
  std::size_t bytes = 0;
  std::size_t states = 0;
  bool limit_hit = false;
  for (auto _ : state) {
    auto built = compile(*hir, *p);
    if (built.ok()) {
      bytes = built.value().memory_usage();
      states = built.value().states_len();
    } else {
      // On an error, bytes and states stay 0; the flag tells a size-limit error from other build
      // errors.
      limit_hit = built.error().size_limit().has_value();
    }
    benchmark::DoNotOptimize(&built);
  }
  state.counters["nfa_bytes"] = static_cast<double>(bytes);
  state.counters["states"] = static_cast<double>(states);
  state.counters["limit_error"] = limit_hit ? 1 : 0;
}

void BM_ParseTranslateCompile(benchmark::State& state, const Pattern* p) {
  for (auto _ : state) {
    std::optional<syntax::hir::Hir> hir = translate(p->text);
    if (!hir) {
      state.SkipWithError("pattern does not translate");
      return;
    }
    auto built = compile(*hir, *p);
    benchmark::DoNotOptimize(&built);
  }
}

#ifdef ZK_BENCH_RE2
// The pattern RE2 compiles for `p`: the same text, or the class of our
// translation spelled out range by range.
std::string re2_pattern(const Pattern& p) {
  if (!p.explicit_class_for_re2) return p.text;
  std::optional<syntax::hir::Hir> hir = translate(p.text);
  const auto* cls = hir ? hir->get<syntax::hir::Class>() : nullptr;
  if (cls == nullptr || cls->unicode() == nullptr) return p.text;
  std::string out = "[";
  char buf[32];
  for (const auto& r : cls->unicode()->ranges()) {
    // For example, the range 0 to 9 is written \x{30}-\x{39}. The longest output, with two
    // six-digit code points, takes 21 characters and fits the buffer.
    std::snprintf(buf, sizeof buf, "\\x{%X}-\\x{%X}", static_cast<unsigned>(r.start), static_cast<unsigned>(r.end));
    out += buf;
  }
  return out + "]";
}

void BM_Re2Constructor(benchmark::State& state, const Pattern* p) {
  const std::string pattern = re2_pattern(*p);
  RE2::Options options;
  options.set_log_errors(false);
  // Without a limit RE2 gets 4 GiB, since its small default budget could reject the large
  // patterns. The shift needs a 64-bit operand.
  options.set_max_mem(p->limit ? static_cast<std::int64_t>(*p->limit) : std::int64_t{1} << 32);
  bool ok = false;
  std::size_t program = 0;
  for (auto _ : state) {
    RE2 re(pattern, options);
    ok = re.ok();
    // ProgramSize is -1 for a pattern that failed to compile, which the cast would turn into a
    // huge count.
    program = ok ? static_cast<std::size_t>(re.ProgramSize()) : 0;
    benchmark::DoNotOptimize(&re);
  }
  state.counters["program_size"] = static_cast<double>(program);
  state.counters["limit_error"] = ok ? 0 : 1;
}
#endif

int register_all() {
  for (const Pattern& p : patterns()) {
    benchmark::RegisterBenchmark((std::string("zk_parse_translate/") + p.name).c_str(), BM_ParseTranslate, &p)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("zk_compile/") + p.name).c_str(), BM_Compile, &p)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("zk_total/") + p.name).c_str(), BM_ParseTranslateCompile, &p)
        ->Unit(benchmark::kMicrosecond);
#ifdef ZK_BENCH_RE2
    benchmark::RegisterBenchmark((std::string("re2_constructor/") + p.name).c_str(), BM_Re2Constructor, &p)
        ->Unit(benchmark::kMicrosecond);
#endif
  }
  return 0;
}

// The int result exists only so that this initializer can make the call; the word list is
// therefore generated at startup, outside every timing.
const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
