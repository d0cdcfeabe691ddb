// Simple case folding of scalar-value classes, as the translator applies it
// to every class of a case-insensitive pattern. The sets range from one
// letter to classes spanning nearly all of Unicode (a negated letter, the
// complement of the word characters, everything), where the cost of the fold
// should follow the number of folding-table keys inside the ranges rather
// than the number of characters. The translation benchmarks measure the same
// work from pattern text to intermediate representation.
#include <benchmark/benchmark.h>

#include <optional>
#include <string_view>
#include <vector>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/interval.h"
#include "regex/syntax/hir/translate.h"

namespace {

using zk::regex::syntax::hir::ClassUnicodeSet;

ClassUnicodeSet sample(int kind) {
  switch (kind) {
    case 0:
      return ClassUnicodeSet({{'k', 'k'}});
    case 1:
      return ClassUnicodeSet({{0, 0x60}, {0x62, 0x10FFFF}});
    case 2:
      // Roughly the non-word characters of the Latin, Greek and Cyrillic
      // blocks, then everything above them.
      return ClassUnicodeSet({{0, 0x2F}, {0x3A, 0x40}, {0x5B, 0x5E}, {0x60, 0x60}, {0x7B, 0xA9}, {0x530, 0x10FFFF}});
    default:
      return ClassUnicodeSet({{0, 0x10FFFF}});
  }
}

void BM_FoldCase(benchmark::State& state) {
  const ClassUnicodeSet base = sample(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A set built from ranges starts unfolded.
    ClassUnicodeSet set = base;
    set.fold_case();
    benchmark::DoNotOptimize(set.ranges().data());
  }
}
BENCHMARK(BM_FoldCase)->ArgName("set")->DenseRange(0, 3);

void BM_TranslateCaseInsensitive(benchmark::State& state, std::string_view pattern) {
  namespace ast = zk::regex::syntax::ast;
  namespace hir = zk::regex::syntax::hir;
  std::optional<ast::PatternText> text = ast::PatternText::from_utf8(pattern);
  ast::Parser parser;
  zk::platform::Result<ast::Ast, ast::AstError> parsed = parser.parse(*text);
  if (!parsed.ok()) {
    state.SkipWithError("pattern does not parse");
    return;
  }
  for (auto _ : state) {
    hir::Translator translator;
    zk::platform::Result<hir::Hir, hir::HirError> translated = translator.translate(pattern, parsed.value());
    benchmark::DoNotOptimize(translated.ok());
  }
}
BENCHMARK_CAPTURE(BM_TranslateCaseInsensitive, negated_letter, std::string_view(R"((?i)[[^a]x])"));
BENCHMARK_CAPTURE(BM_TranslateCaseInsensitive, non_word, std::string_view(R"((?i)\W)"));
BENCHMARK_CAPTURE(BM_TranslateCaseInsensitive, literal_word, std::string_view(R"((?i)kelvin)"));

}  // namespace

BENCHMARK_MAIN();
