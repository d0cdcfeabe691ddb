// Prefix and suffix literal extraction over the patterns of a regex.
#include "regex/meta/prefilter/extract.h"

namespace zk::regex::meta::prefilter {
namespace {

using syntax::hir::ExtractDirection;
using syntax::hir::Hir;
using syntax::hir::LiteralExtractor;
using syntax::hir::LiteralSeq;

// Four public overloads funnel into this one template and differ only in the literal direction and
// in how a list element becomes an Hir reference. Each pattern is extracted on its own and joined
// to one running sequence, which is finished once at the end for the match kind.
template <class Hirs, class Deref>
LiteralSeq extract(util::MatchKind match_kind, ExtractDirection direction, const Hirs& hirs,
                   Deref deref) {
  const LiteralExtractor extractor = LiteralExtractor()
                                         .direction(direction)
                                         .limit_class(10)
                                         .limit_repeat(10)
                                         .limit_literal_len(100)
                                         .limit_total(250);
  // Finite and without literals, so an empty pattern list returns exactly this, not an infinite
  // sequence.
  LiteralSeq seq = LiteralSeq::empty();
  for (const auto& hir : hirs) {
    // Once infinite, the rest cannot make it finite again.
    if (!seq.is_finite()) break;
    LiteralSeq extracted = extractor.extract(deref(hir));
    seq.union_(extracted);
  }
  if (match_kind == util::MatchKind::LeftmostFirst) {
    seq.optimize(direction);
  } else if (seq.is_finite()) {
    // Sorting comes first because dedup merges neighbours only: b, a, a becomes a, a, b and then
    // a, b. Leftmost-first skips this, since there the order of literals expresses preference.
    seq.sort();
    seq.dedup();
  }
  return seq;
}

const Hir& by_value(const Hir& hir) { return hir; }
// The pointer is dereferenced unchecked, so lists must hold no null.
const Hir& by_pointer(const Hir* hir) { return *hir; }

}  // namespace

LiteralSeq extract_prefix_literals(util::MatchKind match_kind, std::span<const Hir> hirs) {
  return extract(match_kind, ExtractDirection::Prefix, hirs, by_value);
}

LiteralSeq extract_prefix_literals(util::MatchKind match_kind, std::span<const Hir* const> hirs) {
  return extract(match_kind, ExtractDirection::Prefix, hirs, by_pointer);
}

LiteralSeq extract_suffix_literals(util::MatchKind match_kind, std::span<const Hir> hirs) {
  return extract(match_kind, ExtractDirection::Suffix, hirs, by_value);
}

LiteralSeq extract_suffix_literals(util::MatchKind match_kind, std::span<const Hir* const> hirs) {
  return extract(match_kind, ExtractDirection::Suffix, hirs, by_pointer);
}

}  // namespace zk::regex::meta::prefilter
