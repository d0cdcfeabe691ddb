// Capture extraction by the NFA engines against RE2's submatch search and
// PCRE2's JIT on the same inputs.
//
// Lines: the 256 MiB text haystack (see text_haystack.h) is searched line by
// line, the way replacements search matched lines: every match of a
// two-group word pattern in each line, with its groups, Unicode on and off.
// The bounded backtracker takes each line (a line too long for its visited
// set goes to the PikeVM, as the meta regex would send it); the PikeVM takes
// every line itself. The first peer runs in UTF-8 mode with Unicode on (its
// \w is ASCII either way) and in Latin-1 mode with it off; the second runs
// with Unicode properties on and off.
//
// Long spans: the PikeVM with captures over one 1 MiB span of the same text,
// for a pattern of about 30 NFA states and one of about 300, against the
// first peer's submatch search of the same span; the match is planted at
// the span's end, so every engine reads the whole span.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/compile_nfa.h"
#include "bench/peers.h"
#include "bench/text_haystack.h"
#include "regex/nfa/backtrack.h"
#include "regex/nfa/pikevm.h"

namespace {

using namespace zk::regex;
using util::SearchInput;
using util::Slot;

constexpr std::size_t kSpan = std::size_t{1} << 20;

const char* word_pattern(bool unicode) { return unicode ? "(\\w+)\\s+(\\w+)" : "(?-u)(\\w+)\\s+(\\w+)"; }

// Every match of each line with its groups, by one of our engines; `find`
// is (input, slots) -> optional match end.
template <typename Find>
void each_line(benchmark::State& state, std::size_t slot_len, Find find) {
  std::vector<Slot> slots(slot_len, 0);
  std::size_t matches = 0;
  for (auto _ : state) {
    for (std::string_view line : zk::bench::large_text_lines()) {
      SearchInput input(line);
      std::size_t at = 0;
      while (at <= line.size()) {
        input.set_start(at);
        const std::optional<util::MatchEnd> m = find(input, slots);
        if (!m) break;
        ++matches;
        benchmark::DoNotOptimize(slots.data());
        // After an empty match the next search starts one byte on.
        const std::size_t start = slots[0] - 1;
        at = m->offset > start ? m->offset : m->offset + 1;
      }
    }
  }
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * zk::bench::large_text_haystack().size()));
}

void BM_Lines_Backtracker(benchmark::State& state) {
  const bool unicode = state.range(0) != 0;
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(word_pattern(unicode));
  if (!nfa) return state.SkipWithError("pattern does not compile");
  const nfa::BoundedBacktracker bt(nfa::backtrack::Config(), *nfa);
  const nfa::PikeVM vm(nfa::pikevm::Config(), *nfa);
  nfa::backtrack::Cache bcache = bt.create_cache();
  nfa::pikevm::Cache vcache = vm.create_cache();
  std::size_t fallbacks = 0;
  each_line(state, nfa->group_info().slot_len(), [&](const SearchInput& input, std::vector<Slot>& slots) {
    auto result = bt.find_slots(bcache, input, slots);
    if (result.ok()) return result.value();
    ++fallbacks;
    return vm.find_slots(vcache, input, slots);
  });
  state.counters["states"] = static_cast<double>(nfa->states_len());
  state.counters["fallbacks/iter"] = static_cast<double>(fallbacks) / static_cast<double>(state.iterations());
}

void BM_Lines_PikeVM(benchmark::State& state) {
  const bool unicode = state.range(0) != 0;
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(word_pattern(unicode));
  if (!nfa) return state.SkipWithError("pattern does not compile");
  const nfa::PikeVM vm(nfa::pikevm::Config(), *nfa);
  nfa::pikevm::Cache cache = vm.create_cache();
  each_line(state, nfa->group_info().slot_len(), [&](const SearchInput& input, std::vector<Slot>& slots) {
    return vm.find_slots(cache, input, slots);
  });
  state.counters["states"] = static_cast<double>(nfa->states_len());
}

#ifdef ZK_BENCH_RE2
void BM_Lines_RE2(benchmark::State& state) {
  const bool unicode = state.range(0) != 0;
  RE2::Options options;
  if (!unicode) options.set_encoding(RE2::Options::EncodingLatin1);
  const RE2 re("(\\w+)\\s+(\\w+)", options);
  if (!re.ok()) return state.SkipWithError("pattern does not compile");
  re2::StringPiece groups[3];
  std::size_t matches = 0;
  for (auto _ : state) {
    for (std::string_view line : zk::bench::large_text_lines()) {
      const re2::StringPiece text(line.data(), line.size());
      std::size_t at = 0;
      while (at <= line.size() && re.Match(text, at, line.size(), RE2::UNANCHORED, groups, 3)) {
        ++matches;
        benchmark::DoNotOptimize(groups);
        const std::size_t end = static_cast<std::size_t>(groups[0].data() - line.data()) + groups[0].size();
        at = groups[0].empty() ? end + 1 : end;
      }
    }
  }
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * zk::bench::large_text_haystack().size()));
}

#else
void BM_Lines_RE2(benchmark::State& state) { state.SkipWithError("RE2 (libre2-dev) is not installed"); }
#endif

#ifdef ZK_BENCH_PCRE2
void BM_Lines_PCRE2_JIT(benchmark::State& state) {
  const bool unicode = state.range(0) != 0;
  const std::string pattern = "(\\w+)\\s+(\\w+)";
  int error = 0;
  PCRE2_SIZE offset = 0;
  const std::uint32_t flags = unicode ? PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF : 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error, &offset, nullptr);
  if (code == nullptr || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
    pcre2_code_free(code);
    return state.SkipWithError("the second peer's JIT is not available");
  }
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  std::size_t matches = 0;
  for (auto _ : state) {
    for (std::string_view line : zk::bench::large_text_lines()) {
      const auto* subject = reinterpret_cast<PCRE2_SPTR>(line.data());
      std::size_t at = 0;
      while (at <= line.size() && pcre2_jit_match(code, subject, line.size(), at, 0, data, nullptr) > 0) {
        ++matches;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        benchmark::DoNotOptimize(ov);
        at = ov[1] == ov[0] ? ov[1] + 1 : ov[1];
      }
    }
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * zk::bench::large_text_haystack().size()));
}
#else
void BM_Lines_PCRE2_JIT(benchmark::State& state) {
  state.SkipWithError("PCRE2 (libpcre2-dev) is not installed");
}
#endif

// The long-span patterns: about 30 and about 300 NFA states, each with
// groups, and the text planted at the span's end that they match.
struct SpanCase {
  const char* pattern;
  const char* planted;
};
const SpanCase kSpanCases[] = {
    {"(?-u)([a-z]+)@([a-z]+)\\.(com|org|net|edu)", " mail@example.org"},
    {"(\\w+)@([a-z]+)\\.(com|org)", " mail@example.org"},
};

const std::string& span_text(std::size_t which) {
  static std::string texts[2];
  std::string& text = texts[which];
  if (text.empty()) {
    text = zk::bench::large_text_haystack().substr(0, kSpan);
    // No address in the text itself: the planted one is the only match.
    for (char& c : text) {
      if (c == '@') c = ' ';
    }
    const std::string planted = kSpanCases[which].planted;
    text.replace(text.size() - planted.size(), planted.size(), planted);
  }
  return text;
}

void BM_Span_PikeVM(benchmark::State& state) {
  const std::size_t which = static_cast<std::size_t>(state.range(0));
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(kSpanCases[which].pattern);
  if (!nfa) return state.SkipWithError("pattern does not compile");
  const nfa::PikeVM vm(nfa::pikevm::Config(), *nfa);
  nfa::pikevm::Cache cache = vm.create_cache();
  const std::string& text = span_text(which);
  std::vector<Slot> slots(nfa->group_info().slot_len(), 0);
  for (auto _ : state) {
    const std::optional<util::MatchEnd> m = vm.find_slots(cache, SearchInput(text), slots);
    if (!m) return state.SkipWithError("no match");
    benchmark::DoNotOptimize(slots.data());
  }
  state.counters["states"] = static_cast<double>(nfa->states_len());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

#ifdef ZK_BENCH_RE2
void BM_Span_RE2(benchmark::State& state) {
  const std::size_t which = static_cast<std::size_t>(state.range(0));
  std::string pattern = kSpanCases[which].pattern;
  RE2::Options options;
  if (pattern.rfind("(?-u)", 0) == 0) {
    pattern = pattern.substr(5);
    options.set_encoding(RE2::Options::EncodingLatin1);
  }
  const RE2 re(pattern, options);
  if (!re.ok()) return state.SkipWithError("pattern does not compile");
  const std::string& text = span_text(which);
  re2::StringPiece groups[4];
  for (auto _ : state) {
    if (!re.Match(text, 0, text.size(), RE2::UNANCHORED, groups, 4)) return state.SkipWithError("no match");
    benchmark::DoNotOptimize(groups);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
#else
void BM_Span_RE2(benchmark::State& state) { state.SkipWithError("RE2 (libre2-dev) is not installed"); }
#endif

BENCHMARK(BM_Lines_Backtracker)->ArgName("unicode")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines_PikeVM)->ArgName("unicode")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines_RE2)->ArgName("unicode")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines_PCRE2_JIT)->ArgName("unicode")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Span_PikeVM)->ArgName("states30_300")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Span_RE2)->ArgName("states30_300")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
