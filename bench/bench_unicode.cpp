// The Unicode word-character test (is_word_char), run by every word-boundary
// assertion at search time, over code points drawn from three kinds of text:
// ASCII (answered without the table), Latin-1 letters and punctuation, and a
// mix of Cyrillic, Greek, CJK, Arabic and symbols (one binary search over the
// 796 runs each). The peer is the C library's iswalnum under a UTF-8 locale,
// which answers a different question (locale classes, no marks) but at the
// same cost shape: one classification per character.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <random>
#include <vector>

#include "regex/syntax/unicode/lookup.h"

namespace {

constexpr std::size_t kCount = 1 << 16;

std::vector<char32_t> sample(int kind) {
  std::mt19937 rng(7);
  std::vector<char32_t> out(kCount);
  for (char32_t& c : out) {
    switch (kind) {
      case 0:
        c = static_cast<char32_t>(0x20 + rng() % 0x5F);
        break;
      case 1:
        c = static_cast<char32_t>(0xA0 + rng() % 0x60);
        break;
      default: {
        static const char32_t kStarts[] = {0x410, 0x3B1, 0x4E00, 0x627, 0x2190, 0x1F600, 0x300};
        c = kStarts[rng() % 7] + static_cast<char32_t>(rng() % 32);
      }
    }
  }
  return out;
}

void run(benchmark::State& state, bool (*test)(char32_t)) {
  std::vector<char32_t> text = sample(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t words = 0;
    for (char32_t c : text) words += test(c);
    benchmark::DoNotOptimize(words);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_is_word_char(benchmark::State& state) {
  run(state, zk::regex::syntax::unicode::is_word_char);
}

void BM_iswalnum(benchmark::State& state) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  run(state, [](char32_t c) { return c == U'_' || std::iswalnum(static_cast<wint_t>(c)) != 0; });
}

BENCHMARK(BM_is_word_char)->ArgName("ascii_latin1_mixed")->DenseRange(0, 2);
BENCHMARK(BM_iswalnum)->ArgName("ascii_latin1_mixed")->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
