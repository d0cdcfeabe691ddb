// Throughput of the packed multi-literal searcher over a 256 MiB text
// haystack, for 1, 8, 16, 32, 33 and 64 literals whose shortest is 1 to 4
// bytes (the Teddy mask length), with rare and with frequent candidates:
// - rare: literals of capital letters and digits, which the lowercase text
//   almost never agrees with;
// - frequent: literals that begin with byte sequences taken from the text
//   (so the masks flag many positions) and end in capitals and digits (so
//   they rarely match); the shortest literal stays a rare one.
// Every match is counted, searching on from each match end. With Hyperscan
// available, its block mode scans the same haystack for the same literals,
// counting every match it reports.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "literal/packed/searcher.h"

#ifdef ZK_BENCH_HYPERSCAN
#include <hs/hs.h>
#endif

namespace {

// This is 268,435,456 bytes, which fits in 32 bits, so the cast of the text size to unsigned for
// hs_scan loses nothing.
constexpr std::size_t kHaystackLen = std::size_t{256} << 20;

// The text is built once, on the first call, from a fixed seed, so every benchmark in every run
// scans the same bytes. literal_set makes that first call during registration, which keeps the
// construction out of the timed loops.
const std::string& haystack() {
  static const std::string text = [] {
    static const char* const words[] = {
        "the",       "of",      "and",     "to",      "in",      "is",    "that",  "for",
        "it",        "as",      "was",     "with",    "be",      "by",    "on",    "not",
        "he",        "this",    "are",     "or",      "his",     "from",  "at",    "which",
        "but",       "have",    "an",      "had",     "they",    "you",   "were",  "their",
        "one",       "all",     "we",      "can",     "her",     "has",   "there", "been",
        "if",        "more",    "when",    "will",    "would",   "who",   "so",    "no",
        "searching", "literal", "pattern", "between", "through", "under", "water", "little",
        "people",    "should",  "because", "another", "around"};
    std::mt19937 rng(12345);
    std::string out;
    // The last pass may overshoot by at most 11 bytes: the nine of "searching", a punctuation mark
    // and a separator. The spare 64 bytes therefore rule out a reallocation.
    out.reserve(kHaystackLen + 64);
    std::size_t line = 0;
    bool sentence_start = true;
    while (out.size() < kHaystackLen) {
      std::string word = words[rng() % std::size(words)];
      // The arithmetic relies on each word starting with a lowercase ASCII letter.
      if (sentence_start) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      out += word;
      line += word.size();
      // About one word in twelve is followed by a full stop or a comma, and the next word is
      // capitalised after either.
      sentence_start = rng() % 12 == 0;
      if (sentence_start) out += rng() % 2 ? '.' : ',';
      if (line > 70) {
        out += '\n';
        line = 0;
      } else {
        out += ' ';
        ++line;
      }
    }
    out.resize(kHaystackLen);
    return out;
  }();
  return text;
}

// No word in the haystack starts with q, x, z, j, k or v, and the text has no digits, so none of
// these bytes occurs in it. A literal holding even one of them cannot match, although a mask may
// still flag positions for it.
std::string rare_bytes(std::mt19937& rng, std::size_t len) {
  static const char alphabet[] = "QXZJKV0123456789";
  std::string out;
  // The subtraction leaves out the terminating NUL, so the index covers the 16 visible characters.
  for (std::size_t i = 0; i < len; ++i) out += alphabet[rng() % (sizeof alphabet - 1)];
  return out;
}

// The seed differs for each combination, for example 8 * 10 + 2 = 82 for eight rare literals with
// mask 2 and 1082 for the frequent ones, so a set is the same on every run. The first literal has
// exactly mask_len bytes and no later one is shorter, which fixes the shortest length. Duplicates
// are kept.
std::vector<std::string> literal_set(std::size_t count, std::size_t mask_len, bool frequent) {
  std::mt19937 rng(static_cast<unsigned>(count * 10 + mask_len + (frequent ? 1000 : 0)));
  std::vector<std::string> out;
  out.push_back(rare_bytes(rng, mask_len));
  const std::string& text = haystack();
  while (out.size() < count) {
    if (frequent) {
      std::string head;
      // Heads come from the first MiB of the text. Rejecting separators keeps each head inside one
      // word, and the many words of four or more letters let the loop end even for mask_len 4.
      do {
        head = text.substr(rng() % (1 << 20), mask_len);
      } while (head.find_first_of(" \n.,") != std::string::npos);
      out.push_back(head + rare_bytes(rng, 2 + rng() % 3));
    } else {
      out.push_back(rare_bytes(rng, mask_len + rng() % 4));
    }
  }
  return out;
}

void zk_packed(benchmark::State& state, std::vector<std::string> literals) {
  zk::literal::packed::Builder builder;
  for (const std::string& l : literals) builder.add(l);
  const auto searcher = builder.build();
  // The builder can decline a set, in which case the benchmark is reported as skipped instead of
  // timing something else.
  if (!searcher) {
    state.SkipWithError("no packed searcher for this set (Teddy refused it)");
    return;
  }
  const std::string& text = haystack();
  std::uint64_t matches = 0;
  for (auto _ : state) {
    // Resetting here makes the counter hold the matches of one pass, not a sum over iterations.
    matches = 0;
    std::size_t at = 0;
    while (auto m = searcher->find_in(text, at, text.size())) {
      ++matches;
      // The literals are never empty, so each match end lies beyond the previous position and the
      // loop advances.
      at = m->end;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

#ifdef ZK_BENCH_HYPERSCAN
int count_match(unsigned, unsigned long long, unsigned long long, unsigned, void* context) {
  ++*static_cast<std::uint64_t*>(context);
  // Zero tells Hyperscan to go on scanning; any other value would stop it at the first match.
  // Overlapping matches are counted too, so this total can exceed that of zk_packed.
  return 0;
}

void hyperscan(benchmark::State& state, std::vector<std::string> literals) {
  std::vector<const char*> expressions;
  std::vector<std::size_t> lengths;
  std::vector<unsigned> flags(literals.size(), 0);
  std::vector<unsigned> ids;
  for (std::size_t i = 0; i < literals.size(); ++i) {
    // These pointers borrow from literals, which outlives the compile call. The lengths are passed
    // separately, so no terminator is needed.
    expressions.push_back(literals[i].data());
    lengths.push_back(literals[i].size());
    ids.push_back(static_cast<unsigned>(i));
  }
  hs_database_t* db = nullptr;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(),
                           static_cast<unsigned>(literals.size()), HS_MODE_BLOCK, nullptr, &db,
                           &error) != HS_SUCCESS) {
    state.SkipWithError(error ? error->message : "hs_compile_lit_multi failed");
    hs_free_compile_error(error);
    return;
  }
  // The pointer must start as null, which tells hs_alloc_scratch to allocate a new scratch space.
  hs_scratch_t* scratch = nullptr;
  hs_alloc_scratch(db, &scratch);
  const std::string& text = haystack();
  std::uint64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    hs_scan(db, text.data(), static_cast<unsigned>(text.size()), 0, scratch, count_match, &matches);
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  hs_free_scratch(scratch);
  hs_free_database(db);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Two kinds, six counts and four mask lengths give 48 sets. They are generated here, before any
  // benchmark runs, and both engines get the same literals under matching names such as
  // "zk/rare/literals:8/mask:2".
  for (bool frequent : {false, true}) {
    for (std::size_t count : {1, 8, 16, 32, 33, 64}) {
      for (std::size_t mask_len = 1; mask_len <= 4; ++mask_len) {
        const std::string name = std::string(frequent ? "frequent" : "rare") +
                                 "/literals:" + std::to_string(count) +
                                 "/mask:" + std::to_string(mask_len);
        const auto literals = literal_set(count, mask_len, frequent);
        benchmark::RegisterBenchmark(("zk/" + name).c_str(), zk_packed, literals)
            ->Unit(benchmark::kMillisecond);
#ifdef ZK_BENCH_HYPERSCAN
        benchmark::RegisterBenchmark(("hyperscan/" + name).c_str(), hyperscan, literals)
            ->Unit(benchmark::kMillisecond);
#endif
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
