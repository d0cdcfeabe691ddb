// The literal sequences a regex's prefilter is chosen from: the byte strings
// every match of its patterns begins with (prefix) or ends with (suffix).
//
// Each pattern's sequence is extracted within fixed limits (classes of at
// most 10 elements, repetitions unrolled at most 10 times, literals of at
// most 100 bytes, at most 250 literals) and the sequences are united in
// pattern order: one infinite sequence makes the whole infinite. The result
// is then finished for the regex's match kind: shrunk for use as a
// prefilter under leftmost-first semantics, or sorted and deduplicated when
// every match is reported.
#pragma once

#include <span>

#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/literal.h"
#include "regex/util/match.h"

namespace zk::regex::meta::prefilter {

// The prefix literal sequence of `hirs`, one per pattern, in pattern order.
// Never fails; infinite when no finite set of prefixes serves.
syntax::hir::LiteralSeq extract_prefix_literals(util::MatchKind match_kind,
                                                std::span<const syntax::hir::Hir> hirs);
syntax::hir::LiteralSeq extract_prefix_literals(util::MatchKind match_kind,
                                                std::span<const syntax::hir::Hir* const> hirs);
// The suffix literal sequence of `hirs`, likewise.
syntax::hir::LiteralSeq extract_suffix_literals(util::MatchKind match_kind,
                                                std::span<const syntax::hir::Hir> hirs);
syntax::hir::LiteralSeq extract_suffix_literals(util::MatchKind match_kind,
                                                std::span<const syntax::hir::Hir* const> hirs);

}  // namespace zk::regex::meta::prefilter
