// Multi-literal matcher: build time, memory and throughput per automaton kind
// for 10, 100, 1,000 and 10,000 literals over a 256 MiB text haystack, and
// Hyperscan in block mode over the same literal sets when it is available.
//
// The haystack is generated lower-case text (words of 2 to 10 letters with a
// skewed letter distribution, spaces, a line end every 40 to 100 bytes). The
// literals are stretches of 5 to 12 bytes cut at random word starts of that
// text, so every literal occurs at least once and matches are neither absent
// nor everywhere. Throughput counts every overlapping match (Standard
// semantics, prefilter on), which is what Hyperscan reports too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "literal/aho_corasick/builder.h"

#ifdef ZK_BENCH_HYPERSCAN
#include <hs/hs.h>
#endif

namespace {

using zk::literal::aho_corasick::AhoCorasick;
using zk::literal::aho_corasick::AhoCorasickBuilder;
using zk::literal::aho_corasick::AutomatonKind;
using zk::literal::aho_corasick::Input;
using zk::literal::aho_corasick::Match;

// A seeded generator fills one shared haystack, literals() cuts a pattern set from it, and each
// benchmark turns that set into an automaton or a Hyperscan database. Because literals() calls
// haystack() before a timing loop starts, generating the text is never measured. The build
// benchmarks construct and destroy the matcher inside the loop, while the search benchmarks build
// it once beforehand and time only the passes over the text. Seeds are fixed, so runs with the
// same literal count search for the same literals in the same text, and their match counters can
// be compared.
constexpr std::size_t kHaystackLen = std::size_t{256} << 20;

// One xorshift step, advancing the caller's state in place and returning it. The state must start
// non-zero, since zero maps to itself and would yield zeros from then on.
std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Built on the first call and kept for the life of the process, so callers may hold the reference
// or views into it.
const std::string& haystack() {
  static const std::string text = [] {
    // Letters weighted roughly as in English prose.
    static constexpr std::string_view kLetters =
        "eeeeeeeeeeeetttttttttaaaaaaaaooooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrr"
        "dddddlllllccccuuuummmwwwffggyyppbbvkjxqz";
    std::string out;
    out.reserve(kHaystackLen);
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    std::size_t next_line = 70;
    while (out.size() < kHaystackLen) {
      const std::size_t word = 2 + next_random(state) % 9;
      for (std::size_t i = 0; i < word && out.size() < kHaystackLen; ++i) {
        out += kLetters[next_random(state) % kLetters.size()];
      }
      // Lines break only at the end of a word, so a line can run a little past its drawn length.
      // If a line starts at offset 1000 and the draw gives 25, the target is 1065 and the newline
      // follows the first word that ends there or later.
      if (out.size() >= next_line) {
        out += '\n';
        next_line = out.size() + 40 + next_random(state) % 61;
      } else {
        out += ' ';
      }
    }
    // When the last word ends exactly at the limit, a separator is still appended after it; this
    // cuts that extra byte.
    out.resize(kHaystackLen);
    return out;
  }();
  return text;
}

// `count` distinct literals cut at word starts of the first 16 MiB.
std::vector<std::string> literals(std::size_t count) {
  const std::string& text = haystack();
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  // Mixing in the count gives each size its own sequence of draws, so a smaller set is not simply
  // a prefix of a larger one.
  std::uint64_t state = 0x2545f4914f6cdd1du + count;
  const std::size_t window = std::size_t{16} << 20;
  while (out.size() < count) {
    // The offset may land inside a word or on the separator after it; walking back reaches the
    // start of that word in both cases.
    std::size_t at = next_random(state) % window;
    while (at > 0 && text[at - 1] != ' ' && text[at - 1] != '\n') --at;
    const std::size_t len = 5 + next_random(state) % 8;
    std::string literal = text.substr(at, len);
    // A literal may span a space but not a line end; a rejected or duplicate draw is replaced by
    // another pass of the loop.
    if (literal.find('\n') != std::string::npos) continue;
    if (seen.insert(literal).second) out.push_back(std::move(literal));
  }
  return out;
}

// Aborts when the build fails, so callers need no error path.
AhoCorasick build(const std::vector<std::string>& patterns, AutomatonKind kind) {
  AhoCorasickBuilder builder;
  builder.kind(kind);
  auto built = builder.build(patterns);
  if (!built.ok()) std::abort();
  return built.value();
}

AutomatonKind kind_of(std::int64_t arg) {
  return arg == 0 ? AutomatonKind::NoncontiguousNFA
                  : arg == 1 ? AutomatonKind::ContiguousNFA : AutomatonKind::DFA;
}

void BM_AhoCorasickBuild(benchmark::State& state) {
  const std::vector<std::string> patterns = literals(static_cast<std::size_t>(state.range(0)));
  const AutomatonKind kind = kind_of(state.range(1));
  std::uint64_t memory = 0;
  for (auto _ : state) {
    AhoCorasick ac = build(patterns, kind);
    memory = ac.memory_usage();
    benchmark::DoNotOptimize(memory);
  }
  state.counters["memory_bytes"] = static_cast<double>(memory);
  state.SetLabel(std::string(zk::literal::aho_corasick::automaton_kind_name(kind)));
}

void BM_AhoCorasickOverlapping(benchmark::State& state) {
  const std::vector<std::string> patterns = literals(static_cast<std::size_t>(state.range(0)));
  const AutomatonKind kind = kind_of(state.range(1));
  const AhoCorasick ac = build(patterns, kind);
  const std::string& text = haystack();
  std::uint64_t matches = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports the matches of one scan rather than the sum over
    // the iterations.
    matches = 0;
    auto it = ac.try_find_overlapping_iter(Input(text));
    if (!it.ok()) std::abort();
    while (it.value().next()) ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["memory_bytes"] = static_cast<double>(ac.memory_usage());
  state.SetLabel(std::string(zk::literal::aho_corasick::automaton_kind_name(kind)));
}

// Finds non-overlapping matches by restarting the search where the previous match ended, so the
// cost of starting each search is part of the timing.
void BM_AhoCorasickLeftmostFirst(benchmark::State& state) {
  const std::vector<std::string> patterns = literals(static_cast<std::size_t>(state.range(0)));
  const AutomatonKind kind = kind_of(state.range(1));
  AhoCorasickBuilder builder;
  builder.kind(kind).match_kind(zk::literal::aho_corasick::MatchKind::LeftmostFirst);
  auto built = builder.build(patterns);
  if (!built.ok()) std::abort();
  const AhoCorasick& ac = built.value();
  const std::string& text = haystack();
  std::uint64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    std::uint64_t at = 0;
    while (at <= text.size()) {
      Input input(text);
      input.span(at, text.size());
      auto found = ac.try_find(input);
      if (!found.ok()) std::abort();
      if (!found.value()) break;
      ++matches;
      const Match m = *found.value();
      // An empty match must still move forward, or the loop would find it again forever. A match
      // 10..16 resumes at 16, an empty one at 10 resumes at 11.
      at = m.end > m.start ? m.end : m.end + 1;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["matches"] = static_cast<double>(matches);
  state.SetLabel(std::string(zk::literal::aho_corasick::automaton_kind_name(kind)));
}

// Registers 12 runs, four sizes by three kinds. The argument order matters: range(0) is the
// literal count and range(1) the value given to kind_of().
void kinds_and_sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {10, 100, 1000, 10000}) {
    for (std::int64_t kind : {0, 1, 2}) b->Args({n, kind});
  }
}

BENCHMARK(BM_AhoCorasickBuild)->Apply(kinds_and_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AhoCorasickOverlapping)
    ->Apply(kinds_and_sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_AhoCorasickLeftmostFirst)
    ->Apply(kinds_and_sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

#ifdef ZK_BENCH_HYPERSCAN
// Owns both handles and must not be copied, as each copy would free them again. Null members are
// fine, since Hyperscan's free functions accept null.
struct HsDatabase {
  hs_database_t* db = nullptr;
  hs_scratch_t* scratch = nullptr;
  ~HsDatabase() {
    hs_free_scratch(scratch);
    hs_free_database(db);
  }
};

// Returns null on failure. The expression pointers refer into `patterns`, which must stay
// unchanged until the compile call returns; lengths are passed explicitly.
std::unique_ptr<HsDatabase> hs_build(const std::vector<std::string>& patterns) {
  std::vector<const char*> exprs;
  std::vector<std::size_t> lens;
  std::vector<unsigned> flags(patterns.size(), 0);
  std::vector<unsigned> ids;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    exprs.push_back(patterns[i].data());
    lens.push_back(patterns[i].size());
    ids.push_back(static_cast<unsigned>(i));
  }
  auto out = std::make_unique<HsDatabase>();
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(exprs.data(), flags.data(), ids.data(), lens.data(),
                           static_cast<unsigned>(patterns.size()), HS_MODE_BLOCK, nullptr,
                           &out->db, &error) != HS_SUCCESS) {
    // Hyperscan allocates the error object and leaves the caller to release it.
    hs_free_compile_error(error);
    return nullptr;
  }
  // On failure here, destroying `out` frees the database already compiled.
  if (hs_alloc_scratch(out->db, &out->scratch) != HS_SUCCESS) return nullptr;
  return out;
}

// Match callback; `context` must point to a std::uint64_t. Returning 0 lets the scan continue, a
// non-zero value would stop it.
int hs_count(unsigned, unsigned long long, unsigned long long, unsigned, void* context) {
  ++*static_cast<std::uint64_t*>(context);
  return 0;
}

void BM_HyperscanBuild(benchmark::State& state) {
  const std::vector<std::string> patterns = literals(static_cast<std::size_t>(state.range(0)));
  std::size_t memory = 0;
  for (auto _ : state) {
    std::unique_ptr<HsDatabase> db = hs_build(patterns);
    if (!db) {
      state.SkipWithError("hyperscan compile failed");
      return;
    }
    std::size_t db_size = 0;
    std::size_t scratch_size = 0;
    hs_database_size(db->db, &db_size);
    hs_scratch_size(db->scratch, &scratch_size);
    // Scratch is counted too, because a scan needs it alongside the database.
    memory = db_size + scratch_size;
  }
  state.counters["memory_bytes"] = static_cast<double>(memory);
}

void BM_HyperscanBlock(benchmark::State& state) {
  const std::vector<std::string> patterns = literals(static_cast<std::size_t>(state.range(0)));
  std::unique_ptr<HsDatabase> db = hs_build(patterns);
  if (!db) {
    state.SkipWithError("hyperscan compile failed");
    return;
  }
  const std::string& text = haystack();
  std::uint64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    // The length parameter is an unsigned int; 256 MiB is 268,435,456 bytes, which fits in 32
    // bits.
    hs_scan(db->db, text.data(), static_cast<unsigned>(text.size()), 0, db->scratch, hs_count,
            &matches);
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["matches"] = static_cast<double>(matches);
}

BENCHMARK(BM_HyperscanBuild)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HyperscanBlock)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
#endif

}  // namespace

// Defines main(), so it has to stay outside the anonymous namespace.
BENCHMARK_MAIN();
