// Where a single pattern can be split around an inner literal: the analyses
// the reverse-inner strategy is built from.
//
// A pattern that is a concatenation may hold, in one of its items after the
// first, literals that a fast prefilter finds. The pattern is then split
// there: the items before that item form the prefix, which is compiled in
// reverse and run backwards from each literal occurrence to find where a
// match starts; the prefilter searches the literals of the rest.
//
// Pure build-time analyses over `Hir` trees; nothing here runs during a
// search. Copies walk with explicit heap stacks, so the depth of a pattern
// never becomes call depth.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "regex/meta/prefilter/prefilter.h"
#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/literal.h"

namespace zk::regex::meta {

// A copy of `hir` with every capture group replaced by its sub-expression,
// each node rebuilt through the `Hir` constructors (so an empty class
// becomes the never-matching class, a one-character class a literal, and
// concatenations that lose their groups flatten).
syntax::hir::Hir hir_without_captures(const syntax::hir::Hir& hir);

// A prefilter over the literals every match of an expression starts with,
// and those literals (all inexact).
struct InnerPrefilter {
  prefilter::Prefilter pre;
  std::vector<syntax::hir::ExtractedLiteral> literals;
};

// The prefilter of the prefix literals of `hir`, extracted within the
// limits of the prefix prefilter (classes 10, repetitions 10, literals of
// 100 bytes, 250 literals), made inexact and optimised for prefix search.
// None when the sequence is infinite or no searcher serves it.
std::optional<InnerPrefilter> inner_prefilter_from_hir(const syntax::hir::Hir& hir);

// A pattern split at its inner literal: the items before it and the fast
// prefilter of the literals that start the rest.
struct ReverseInnerSplit {
  syntax::hir::Hir prefix;
  prefilter::Prefilter preinner;
  std::vector<syntax::hir::ExtractedLiteral> literals;
};

// The split of a single pattern whose top (through capture groups) is a
// concatenation at its first item after the first whose literals give a
// fast prefilter. The prefilter is that of the whole rest of the pattern
// when that one is fast too, else the item's. None for several patterns,
// a top that is not a concatenation, or no such item.
std::optional<ReverseInnerSplit> reverse_inner_split(std::span<const syntax::hir::Hir* const> hirs);

}  // namespace zk::regex::meta
