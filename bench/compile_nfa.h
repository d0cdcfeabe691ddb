// The forward Thompson NFA of one pattern for the NFA engine benchmarks.
//
// The pattern is parsed and translated with byte-level matching allowed, so
// that "(?-u)" patterns may match any byte; UTF-8 mode is off exactly for a
// pattern that begins with "(?-u)", whose matches may split code points.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "regex/nfa/compiler.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/translate.h"

namespace zk::bench {

// The NFA of `pattern` built with `config`, or none when it does not parse,
// translate or compile.
inline std::optional<regex::nfa::thompson::NFA> compile_nfa(const std::string& pattern,
                                                            const regex::nfa::thompson::Config& config) {
  namespace syntax = regex::syntax;
  namespace thompson = regex::nfa::thompson;
  auto text = syntax::ast::PatternText::from_utf8(pattern);
  if (!text) return std::nullopt;
  syntax::ast::Parser parser;
  auto ast = parser.parse(*text);
  if (!ast.ok()) return std::nullopt;
  syntax::hir::Translator translator;
  translator.utf8 = false;
  auto hir = translator.translate(pattern, ast.value());
  if (!hir.ok()) return std::nullopt;
  thompson::Compiler compiler;
  compiler.configure(config);
  auto built = compiler.build_from_hirs(std::span(&hir.value(), 1));
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// The forward NFA of `pattern`, UTF-8 mode off exactly when it begins with
// "(?-u)"; none when it does not parse, translate or compile.
inline std::optional<regex::nfa::thompson::NFA> compile_nfa(const std::string& pattern) {
  return compile_nfa(pattern, regex::nfa::thompson::Config().set_utf8(pattern.rfind("(?-u)", 0) != 0));
}

}  // namespace zk::bench
