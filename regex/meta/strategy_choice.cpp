// The strategy choice: literal-only strategies first, then the Core with its
// prefix prefilter, then the reverse strategies that may wrap the Core.
#include "regex/meta/strategy_choice.h"

#include <string_view>
#include <vector>

#include "literal/prefilter/prefilter.h"
#include "regex/meta/core.h"
#include "regex/meta/literal_alternatives.h"
#include "regex/meta/prefilter/extract.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/strategy/pre.h"
#include "regex/meta/strategy/reverse_anchored.h"
#include "regex/meta/strategy/reverse_inner.h"
#include "regex/meta/strategy/reverse_suffix.h"

namespace zk::regex::meta {

namespace hir = syntax::hir;

namespace {

// A literal-only strategy when the exact prefix literals of a single
// leftmost-first pattern without groups or look-around are the whole regex.
std::optional<StrategyHandle> literal_only(const RegexInfo& info, const hir::LiteralSeq& prefixes) {
  const hir::LiteralSeq::Literals* literals = prefixes.literals();
  if (literals == nullptr || !prefixes.is_exact()) return std::nullopt;
  if (info.pattern_len() != 1) return std::nullopt;
  const hir::Properties& props = info.props()[0];
  if (props.explicit_captures_len() > 0) return std::nullopt;
  if (info.config().get_match_kind() == util::MatchKind::All) return std::nullopt;
  if (!props.look_set().is_empty()) return std::nullopt;
  const std::optional<prefilter::PrefilterChoice> choice =
      prefilter::PrefilterChoice::new_from_literals(util::MatchKind::LeftmostFirst, *literals);
  if (!choice) return std::nullopt;
  return strategy::new_pre_from_choice(*choice);
}

// The Aho-Corasick strategy of a plain alternation of many literals, or of
// a case-insensitive one, whose automaton then matches ASCII letters in
// either case.
std::optional<StrategyHandle> literal_alternation(const RegexInfo& info, std::span<const hir::Hir* const> hirs) {
  std::optional<std::vector<std::string>> words = plain_literal_alternatives(info, hirs);
  const bool folded = !words;
  if (folded) words = case_folded_literal_alternatives(info, hirs);
  if (!words) return std::nullopt;
  std::vector<std::string_view> needles(words->begin(), words->end());
  std::optional<literal::prefilter::AhoCorasick> ac =
      folded ? literal::prefilter::build_ac_for_case_folded_meta_literals(
                   literal::aho_corasick::MatchKind::LeftmostFirst, needles)
             : literal::prefilter::build_ac_for_meta_literals(literal::aho_corasick::MatchKind::LeftmostFirst,
                                                             needles);
  if (!ac) return std::nullopt;
  return strategy::Pre<prefilter::AhoCorasick>::new_(prefilter::AhoCorasick{std::move(*ac)});
}

}  // namespace

platform::Result<StrategyHandle, BuildError> choose_strategy(const RegexInfo& info,
                                                            std::span<const hir::Hir* const> hirs) {
  const Config& config = info.config();
  const util::MatchKind match_kind = config.get_match_kind();
  std::optional<prefilter::Prefilter> pre;
  if (info.props_union().look_set_prefix().contains(hir::Look::Start)) {
    // Every match begins at the haystack start: nothing to skip to.
  } else if (const prefilter::Prefilter* given = config.get_prefilter()) {
    pre = *given;
  } else if (config.get_autopre()) {
    const hir::LiteralSeq prefixes = prefilter::extract_prefix_literals(match_kind, hirs);
    if (std::optional<StrategyHandle> only = literal_only(info, prefixes)) return std::move(*only);
    if (std::optional<StrategyHandle> alternation = literal_alternation(info, hirs)) return std::move(*alternation);
    if (const hir::LiteralSeq::Literals* literals = prefixes.literals()) {
      if (std::optional<prefilter::PrefilterChoice> choice =
              prefilter::PrefilterChoice::new_from_literals(match_kind, *literals)) {
        pre = prefilter::Prefilter::from_choice(std::move(*choice), prefixes.max_literal_len().value_or(0));
      }
    }
  }
  platform::Result<std::unique_ptr<Core>, BuildError> built = Core::new_(info, std::move(pre), hirs);
  if (!built.ok()) return std::move(built).take_error();
  std::unique_ptr<Core> core = std::move(built).value();
  // Each reverse strategy either takes the Core or gives it back unchanged.
  auto anchored = strategy::ReverseAnchored::new_(std::move(core));
  if (anchored.ok()) return StrategyHandle(std::move(anchored).value());
  core = std::move(std::move(anchored).take_error().error);
  auto suffix = strategy::ReverseSuffix::new_(std::move(core), hirs);
  if (suffix.ok()) return StrategyHandle(std::move(suffix).value());
  core = std::move(std::move(suffix).take_error().error);
  auto inner = strategy::ReverseInner::new_(std::move(core), hirs);
  if (inner.ok()) return StrategyHandle(std::move(inner).value());
  core = std::move(std::move(inner).take_error().error);
  return StrategyHandle(std::move(core));
}

}  // namespace zk::regex::meta
