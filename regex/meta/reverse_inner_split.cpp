// The split of a pattern around its inner literal, the inner prefilter and
// the copy of a HIR without its capture groups.
#include "regex/meta/reverse_inner_split.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "regex/util/match.h"

namespace zk::regex::meta {

namespace hir = syntax::hir;
using hir::Hir;

namespace {

// `hir` itself, or the first node below its top capture groups.
const Hir& without_top_captures(const Hir& hir) {
  const Hir* node = &hir;
  while (const auto* cap = node->get<hir::Capture>()) node = cap->sub.get();
  return *node;
}

// The concatenation of copies of items [first, last).
Hir concat_of(std::span<const Hir> items, std::size_t first, std::size_t last) {
  return Hir::concat(std::vector<Hir>(items.begin() + static_cast<std::ptrdiff_t>(first),
                                      items.begin() + static_cast<std::ptrdiff_t>(last)));
}

// The inner prefilter of `hir` when it exists and is fast.
std::optional<InnerPrefilter> fast_inner_prefilter(const Hir& hir) {
  std::optional<InnerPrefilter> inner = inner_prefilter_from_hir(hir);
  if (inner && !inner->pre.is_fast()) inner.reset();
  return inner;
}

}  // namespace

Hir hir_without_captures(const Hir& root) {
  return hir::rebuild_post_order(root, [](const Hir& node, std::span<Hir> copies) {
    if (node.is<hir::Capture>()) return std::move(copies[0]);
    if (const auto* rep = node.get<hir::Repetition>()) {
      return Hir::repetition(hir::Repetition(rep->min, rep->max, rep->greedy, std::move(copies[0])));
    }
    if (node.is<hir::Concat>() || node.is<hir::Alternation>()) {
      std::vector<Hir> subs(std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
      return node.is<hir::Concat>() ? Hir::concat(std::move(subs)) : Hir::alternation(std::move(subs));
    }
    if (const auto* literal = node.get<hir::Literal>()) return Hir::literal(literal->bytes);
    if (const auto* cls = node.get<hir::Class>()) return Hir::class_(*cls);
    if (const auto* look = node.get<hir::Look>()) return Hir::look(*look);
    return Hir::empty();
  });
}

std::optional<InnerPrefilter> inner_prefilter_from_hir(const Hir& hir) {
  const hir::LiteralExtractor extractor = hir::LiteralExtractor()
                                              .direction(hir::ExtractDirection::Prefix)
                                              .limit_class(10)
                                              .limit_repeat(10)
                                              .limit_literal_len(100)
                                              .limit_total(250);
  hir::LiteralSeq seq = extractor.extract(hir);
  // Inner literals never stand for a whole match: the prefix before them
  // must still be found.
  seq.make_inexact();
  seq.optimize(hir::ExtractDirection::Prefix);
  const hir::LiteralSeq::Literals* literals = seq.literals();
  if (literals == nullptr) return std::nullopt;
  std::optional<prefilter::PrefilterChoice> choice =
      prefilter::PrefilterChoice::new_from_literals(util::MatchKind::LeftmostFirst, *literals);
  if (!choice) return std::nullopt;
  prefilter::Prefilter pre = prefilter::Prefilter::from_choice(std::move(*choice), seq.max_literal_len().value_or(0));
  return InnerPrefilter{std::move(pre), *literals};
}

std::optional<ReverseInnerSplit> reverse_inner_split(std::span<const Hir* const> hirs) {
  if (hirs.size() != 1) return std::nullopt;
  const Hir& top = without_top_captures(*hirs[0]);
  const auto* top_concat = top.get<hir::Concat>();
  if (top_concat == nullptr) return std::nullopt;
  std::vector<Hir> copies;
  copies.reserve(top_concat->subs.size());
  for (const Hir& item : top_concat->subs) copies.push_back(hir_without_captures(item));
  const Hir joined = Hir::concat(std::move(copies));
  const auto* concat = joined.get<hir::Concat>();
  if (concat == nullptr) return std::nullopt;
  const std::span<const Hir> items = concat->subs;
  // The first item is never the inner literal: a literal there is the
  // prefix prefilter's business.
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::optional<InnerPrefilter> inner = fast_inner_prefilter(items[i]);
    if (!inner) continue;
    // The whole rest may give longer, rarer literals than the item alone.
    if (std::optional<InnerPrefilter> whole = fast_inner_prefilter(concat_of(items, i, items.size()))) {
      inner = std::move(whole);
    }
    return ReverseInnerSplit{concat_of(items, 0, i), std::move(inner->pre), std::move(inner->literals)};
  }
  return std::nullopt;
}

}  // namespace zk::regex::meta
