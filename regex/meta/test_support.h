// Test support for the meta regex: HIRs from pattern text, the strategy of
// a regex built from them, and the names of the configurations the
// differential tests compare.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/meta/builder.h"
#include "regex/meta/config.h"
#include "regex/meta/core.h"
#include "regex/meta/regex.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/pattern_text.h"
#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/translate.h"

namespace zk::regex::meta::testing {

// The HIR of `pattern` with the translator's defaults (UTF-8 on); fails the
// test when it does not parse or translate.
inline syntax::hir::Hir hir_of(std::string_view pattern) {
  std::optional<syntax::ast::PatternText> text = syntax::ast::PatternText::from_utf8(pattern);
  EXPECT_TRUE(text) << pattern;
  syntax::ast::Parser parser;
  auto parsed = parser.parse(*text);
  EXPECT_TRUE(parsed.ok()) << pattern;
  syntax::hir::Translator translator;
  auto translated = translator.translate(pattern, parsed.value());
  EXPECT_TRUE(translated.ok()) << pattern;
  return std::move(translated).value();
}

// The regex of `patterns` under `config`; fails the test on a build error.
inline Regex regex_of(const std::vector<std::string>& patterns, const Config& config = Config()) {
  Builder builder;
  builder.configure(config);
  auto built = builder.build_many_from_strings(patterns);
  if (!built.ok()) {
    ADD_FAILURE() << "building " << patterns.front() << ": " << built.error().debug();
    built = Builder().build_many_from_strings(std::vector<std::string>{"a"});
  }
  return std::move(built).value();
}

// A Core over the HIRs it was built from (which it does not own).
struct Built {
  std::vector<syntax::hir::Hir> hirs;
  std::unique_ptr<Core> core;
};

// The Core of `patterns` under `config` with the prefilter `pre`; the Core is
// null, and the test failed, when it does not build.
inline Built core_of(const std::vector<std::string>& patterns, const Config& config = Config(),
                     std::optional<prefilter::Prefilter> pre = std::nullopt) {
  Built out;
  for (const std::string& p : patterns) out.hirs.push_back(hir_of(p));
  std::vector<const syntax::hir::Hir*> pointers;
  for (const syntax::hir::Hir& h : out.hirs) pointers.push_back(&h);
  auto core = Core::new_(RegexInfo(config, pointers), std::move(pre), pointers);
  EXPECT_TRUE(core.ok()) << patterns.front();
  if (core.ok()) out.core = std::move(core).value();
  return out;
}

// The configuration with every engine but the PikeVM off.
inline Config pikevm_only() {
  return Config().set_dfa(false).set_hybrid(false).set_onepass(false).set_backtrack(false).set_autopre(false);
}

}  // namespace zk::regex::meta::testing
