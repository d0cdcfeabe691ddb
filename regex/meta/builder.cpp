// Building a meta regex: parsing every pattern, then translating every
// pattern, then choosing the strategy.
#include "regex/meta/builder.h"

#include <optional>

#include "platform/fatal.h"
#include "regex/meta/strategy_choice.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/pattern_text.h"

namespace zk::regex::meta {

namespace ast = syntax::ast;
namespace hir = syntax::hir;

namespace {

// Turns pattern strings into a regex in stages: parse them all into trees, translate the trees
// into Hir values, then pass pointers to those values to the strategy choice. The overloads funnel
// into one another, strings to views and Hir values to pointers, so the pointer overload does the
// final step for every build. The settings must be in place before a build call, which only reads
// them, so one builder can serve several builds.
std::optional<bool> yes_or_unset(bool on) { return on ? std::optional<bool>(true) : std::nullopt; }

}  // namespace

// Replaces all the settings it covers, where configure merges, so a second call leaves nothing of
// the first.
Builder& Builder::set_syntax(const SyntaxConfig& syntax) {
  nest_limit_ = syntax.nest_limit;
  ignore_whitespace_ = syntax.ignore_whitespace;
  octal_ = syntax.octal;
  // Reaches the translator only; the NFA's look matcher takes its line terminator from config_.
  line_terminator_ = syntax.line_terminator;
  utf8_ = syntax.utf8;
  flags_.case_insensitive = yes_or_unset(syntax.case_insensitive);
  flags_.multi_line = yes_or_unset(syntax.multi_line);
  flags_.dot_matches_new_line = yes_or_unset(syntax.dot_matches_new_line);
  flags_.crlf = yes_or_unset(syntax.crlf);
  flags_.swap_greed = yes_or_unset(syntax.swap_greed);
  // Unicode is on by default, so here it is "off" that must be stored: true becomes unset, false
  // an explicit false.
  flags_.unicode = syntax.unicode ? std::nullopt : std::optional<bool>(false);
  return *this;
}

platform::Result<Regex, BuildError> Builder::build_many_from_strings(
    std::span<const std::string_view> patterns) const {
  // Keeps every index given to PatternID::must below kLimit.
  if (patterns.size() > util::PatternID::kLimit) {
    platform::fatal_internal_error("cannot build a regex of more than 2147483647 patterns");
  }
  std::vector<ast::Ast> trees;
  trees.reserve(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    ast::Parser parser;
    parser.nest_limit = nest_limit_;
    parser.octal = octal_;
    parser.ignore_whitespace = ignore_whitespace_;
    parser.empty_min_allowed = empty_min_allowed_;
    const std::optional<ast::PatternText> text = ast::PatternText::from_utf8(patterns[i]);
    if (!text) platform::fatal_internal_error("pattern " + std::to_string(i) + " is not valid UTF-8");
    platform::Result<ast::Ast, ast::AstError> parsed = parser.parse(*text);
    if (!parsed.ok()) {
      return platform::make_err(BuildError::syntax(util::PatternID::must(i),
                                                   syntax::SyntaxError::parse(std::move(parsed).error())));
    }
    trees.push_back(std::move(parsed).value());
  }
  std::vector<hir::Hir> hirs;
  hirs.reserve(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    hir::Translator translator;
    translator.flags = flags_;
    translator.utf8 = utf8_;
    translator.line_terminator = line_terminator_;
    // trees[i] belongs to patterns[i] because the first loop pushed one tree per pattern, in
    // order.
    platform::Result<hir::Hir, hir::HirError> translated = translator.translate(patterns[i], trees[i]);
    if (!translated.ok()) {
      return platform::make_err(BuildError::syntax(util::PatternID::must(i),
                                                   syntax::SyntaxError::translate(std::move(translated).error())));
    }
    hirs.push_back(std::move(translated).value());
  }
  // Only the Hir values are read from here on, so the trees are destroyed before the engines are
  // built.
  trees.clear();
  return build_from_hirs(std::span<const hir::Hir>(hirs));
}

platform::Result<Regex, BuildError> Builder::build_many_from_strings(const std::vector<std::string>& patterns) const {
  std::vector<std::string_view> views(patterns.begin(), patterns.end());
  return build_many_from_strings(std::span<const std::string_view>(views));
}

platform::Result<Regex, BuildError> Builder::build_from_hirs(std::span<const hir::Hir> hirs) const {
  // The pointers borrow from the caller's values, which must outlive the call.
  std::vector<const hir::Hir*> pointers;
  pointers.reserve(hirs.size());
  for (const hir::Hir& h : hirs) pointers.push_back(&h);
  return build_from_hirs(std::span<const hir::Hir* const>(pointers));
}

platform::Result<Regex, BuildError> Builder::build_from_hirs(std::span<const hir::Hir* const> hirs) const {
  RegexInfo info(config_, hirs);
  platform::Result<StrategyHandle, BuildError> strategy = choose_strategy(info, hirs);
  if (!strategy.ok()) return std::move(strategy).take_error();
  // info is moved only now because choose_strategy had to read it first.
  return Regex(std::move(strategy).value(), std::move(info));
}

}  // namespace zk::regex::meta
