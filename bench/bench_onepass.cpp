// Anchored capture extraction, the search the printers' replacements run at
// every matched span: the one-pass DFA against the bounded backtracker, the
// PikeVM, RE2's anchored submatch search and PCRE2's JIT (compiled
// anchored) on the same spans.
//
// The 256 MiB text haystack (see text_haystack.h) is split into lines, and
// the start of every match of the pattern in every line is found once
// before timing. Each iteration then searches, anchored at each of those
// starts, the rest of the line, and extracts every group. Two one-pass
// shapes: a key-value pair and a date-like run of digit groups; both with
// ASCII classes, in which every engine agrees. The backtracker takes every
// span (lines are short, far within its visited set).
//
// Spread over 256 MiB, nearly every search begins with a cache miss on its
// first byte, which every engine pays alike; the `hot` variant searches only
// the spans of the first 1 MiB, which stay in cache, so that the engines'
// own work per span is what is measured.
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
#include "regex/nfa/onepass.h"
#include "regex/nfa/pikevm.h"

namespace {

using namespace zk::regex;
using util::SearchInput;
using util::Slot;

constexpr std::size_t kHot = std::size_t{1} << 20;

// The peers' syntax is the same for these patterns.
const char* const kPatterns[] = {
    "([A-Za-z_][A-Za-z0-9_]*)[ \\t]*=[ \\t]*([A-Za-z0-9_]+)",
    "([0-9]+)[-.:/]([0-9]+)(?:[-.:/]([0-9]+))?",
};
const char* const kShapeNames[] = {"key_value", "date"};

// One span to search: a match start and the end of its line.
struct Span {
  std::size_t start;
  std::size_t line_start;
  std::size_t line_end;
};

// Every match start of pattern `which` in every line, found once by the
// PikeVM.
const std::vector<Span>& all_spans(std::size_t which) {
  static std::vector<Span> cache[2];
  static bool done[2] = {false, false};
  if (done[which]) return cache[which];
  done[which] = true;
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(kPatterns[which]);
  if (!nfa) return cache[which];
  const nfa::PikeVM vm(nfa::pikevm::Config(), *nfa);
  nfa::pikevm::Cache vcache = vm.create_cache();
  std::vector<Slot> slots(2, 0);
  const std::string& h = zk::bench::large_text_haystack();
  for (const std::string_view line : zk::bench::large_text_lines()) {
    const auto line_start = static_cast<std::size_t>(line.data() - h.data());
    const std::size_t line_end = line_start + line.size();
    SearchInput input(line);
    std::size_t at = 0;
    while (at <= line.size()) {
      input.set_start(at);
      const std::optional<util::MatchEnd> m = vm.find_slots(vcache, input, slots);
      if (!m) break;
      const std::size_t start = slots[0] - 1;
      cache[which].push_back(Span{line_start + start, line_start, line_end});
      at = m->offset > start ? m->offset : m->offset + 1;
    }
  }
  return cache[which];
}

// The spans of the benchmark's shape (argument 0), all or only those of the
// first 1 MiB (argument 1).
const std::vector<Span>& spans(const benchmark::State& state) {
  const auto which = static_cast<std::size_t>(state.range(0));
  if (state.range(1) == 0) return all_spans(which);
  static std::vector<Span> hot[2];
  static bool done[2] = {false, false};
  if (!done[which]) {
    done[which] = true;
    for (const Span& s : all_spans(which)) {
      if (s.line_end <= kHot) hot[which].push_back(s);
    }
  }
  return hot[which];
}

// Runs `find` (line input anchored at a start, slots -> whether it matched)
// at every span of the shape.
template <typename Find>
void each_span(benchmark::State& state, std::size_t slot_len, Find find) {
  const std::size_t which = static_cast<std::size_t>(state.range(0));
  const std::vector<Span>& all = spans(state);
  if (all.empty()) return state.SkipWithError("no match in the haystack");
  const std::string& h = zk::bench::large_text_haystack();
  std::vector<Slot> slots(slot_len, 0);
  std::size_t matched = 0;
  for (auto _ : state) {
    for (const Span& s : all) {
      SearchInput input(std::string_view(h.data() + s.line_start, s.line_end - s.line_start));
      input.set_start(s.start - s.line_start);
      input.set_anchored(util::AnchoredMode::yes());
      matched += find(input, slots) ? 1 : 0;
      benchmark::DoNotOptimize(slots.data());
    }
  }
  if (matched != all.size() * state.iterations()) state.SkipWithError("an anchored search missed its match");
  state.counters["spans"] = static_cast<double>(all.size());
  state.SetLabel(kShapeNames[which]);
}

void BM_Anchored_OnePass(benchmark::State& state) {
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(kPatterns[state.range(0)]);
  if (!nfa) return state.SkipWithError("pattern does not compile");
  auto dfa = nfa::onepass::Builder::build(nfa::onepass::Config(), *nfa);
  if (!dfa.ok()) return state.SkipWithError(("not one-pass: " + dfa.error().debug()).c_str());
  nfa::onepass::Cache cache = dfa.value().create_cache();
  each_span(state, nfa->group_info().slot_len(), [&](const SearchInput& input, std::vector<Slot>& slots) {
    auto found = dfa.value().find_slots(cache, input, slots);
    return found.ok() && found.value().has_value();
  });
  state.counters["states"] = static_cast<double>(dfa.value().state_len());
}

void BM_Anchored_Backtracker(benchmark::State& state) {
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(kPatterns[state.range(0)]);
  if (!nfa) return state.SkipWithError("pattern does not compile");
  const nfa::BoundedBacktracker bt(nfa::backtrack::Config(), *nfa);
  nfa::backtrack::Cache cache = bt.create_cache();
  each_span(state, nfa->group_info().slot_len(), [&](const SearchInput& input, std::vector<Slot>& slots) {
    auto found = bt.find_slots(cache, input, slots);
    return found.ok() && found.value().has_value();
  });
}

void BM_Anchored_PikeVM(benchmark::State& state) {
  const std::optional<nfa::thompson::NFA> nfa = zk::bench::compile_nfa(kPatterns[state.range(0)]);
  if (!nfa) return state.SkipWithError("pattern does not compile");
  const nfa::PikeVM vm(nfa::pikevm::Config(), *nfa);
  nfa::pikevm::Cache cache = vm.create_cache();
  each_span(state, nfa->group_info().slot_len(), [&](const SearchInput& input, std::vector<Slot>& slots) {
    return vm.find_slots(cache, input, slots).has_value();
  });
}

#ifdef ZK_BENCH_RE2
void BM_Anchored_RE2(benchmark::State& state) {
  const RE2 re(kPatterns[state.range(0)]);
  if (!re.ok()) return state.SkipWithError("pattern does not compile");
  const int groups = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> subs(static_cast<std::size_t>(groups));
  const std::vector<Span>& all = spans(state);
  if (all.empty()) return state.SkipWithError("no match in the haystack");
  const std::string& h = zk::bench::large_text_haystack();
  std::size_t matched = 0;
  for (auto _ : state) {
    for (const Span& s : all) {
      const re2::StringPiece line(h.data() + s.line_start, s.line_end - s.line_start);
      matched += re.Match(line, s.start - s.line_start, line.size(), RE2::ANCHOR_START, subs.data(), groups) ? 1 : 0;
      benchmark::DoNotOptimize(subs.data());
    }
  }
  if (matched != all.size() * state.iterations()) state.SkipWithError("an anchored search missed its match");
  state.counters["spans"] = static_cast<double>(all.size());
  state.SetLabel(kShapeNames[state.range(0)]);
}
#else
void BM_Anchored_RE2(benchmark::State& state) { state.SkipWithError("RE2 (libre2-dev) is not installed"); }
#endif

#ifdef ZK_BENCH_PCRE2
void BM_Anchored_PCRE2_JIT(benchmark::State& state) {
  const std::string pattern = kPatterns[state.range(0)];
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_ANCHORED,
                                   &error, &offset, nullptr);
  if (code == nullptr || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
    pcre2_code_free(code);
    return state.SkipWithError("the second peer's JIT is not available");
  }
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const std::vector<Span>& all = spans(state);
  const std::string& h = zk::bench::large_text_haystack();
  std::size_t matched = 0;
  for (auto _ : state) {
    for (const Span& s : all) {
      const auto* subject = reinterpret_cast<PCRE2_SPTR>(h.data() + s.line_start);
      matched += pcre2_jit_match(code, subject, s.line_end - s.line_start, s.start - s.line_start, 0, data,
                                 nullptr) > 0
                     ? 1
                     : 0;
      benchmark::DoNotOptimize(pcre2_get_ovector_pointer(data));
    }
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  if (all.empty() || matched != all.size() * state.iterations()) {
    return state.SkipWithError("an anchored search missed its match");
  }
  state.counters["spans"] = static_cast<double>(all.size());
  state.SetLabel(kShapeNames[state.range(0)]);
}
#else
void BM_Anchored_PCRE2_JIT(benchmark::State& state) {
  state.SkipWithError("PCRE2 (libpcre2-dev) is not installed");
}
#endif

BENCHMARK(BM_Anchored_OnePass)->ArgNames({"shape", "hot"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Anchored_Backtracker)->ArgNames({"shape", "hot"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Anchored_PikeVM)->ArgNames({"shape", "hot"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Anchored_RE2)->ArgNames({"shape", "hot"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Anchored_PCRE2_JIT)->ArgNames({"shape", "hot"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
