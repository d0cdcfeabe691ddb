// Inner literals: a small set of byte strings, taken from anywhere in a
// pattern, at least one of which every match contains; and the fast line
// regex, the plain alternation of them, which finds candidate lines for the
// full regex to confirm.
//
// `required_literals_of_hir` walks the expression much as prefix extraction
// does (concatenations cross, alternations unite, classes expand,
// repetitions unroll), with one difference: when a concatenation's literals
// can no longer grow (none of them is exact) it keeps them as a candidate
// and starts over from the next child, and in the end chooses the better of
// the candidates. A sequence chosen so can no longer be extended by what
// precedes it: `prefix` says so. The limits (class 10, repetition 10,
// literal length 100, 64 literals) keep every sequence small. The walk keeps
// its path on a heap stack.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/result.h"
#include "regex/meta/regex.h"
#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/literal.h"
#include "regexmatcher/config.h"
#include "regexmatcher/error.h"

namespace zk::regexmatcher {

// A literal sequence, and whether its literals are still prefixes of what
// their expression matches (so what follows may extend them).
struct RequiredLiteralSeq {
  regex::syntax::hir::LiteralSeq seq;
  bool prefix = true;

  friend bool operator==(const RequiredLiteralSeq&, const RequiredLiteralSeq&) = default;
};

// The extraction limits.
struct RequiredLiteralLimits {
  // A class of more bytes or characters gives an infinite sequence.
  std::size_t limit_class = 10;
  // A counted repetition is unrolled at most this many times.
  std::size_t limit_repeat = 10;
  // Longer literals are cut to this length and become inexact.
  std::size_t limit_literal_len = 100;
  // The most literals a sequence holds.
  std::size_t limit_total = 64;
};

// The required literals of `hir`: every match of it contains one of them
// (or, for an infinite sequence, nothing is known).
RequiredLiteralSeq required_literals_of_hir(const RequiredLiteralLimits& limits, const regex::syntax::hir::Hir& hir);

// The literals of a concatenation of what `s1` and then `s2` stand for;
// when `s2` cannot be extended from the left, the better of the two.
RequiredLiteralSeq required_literals_cross(const RequiredLiteralLimits& limits, RequiredLiteralSeq s1,
                                           RequiredLiteralSeq s2);

// The literals of an alternation of what `s1` and `s2` stand for.
RequiredLiteralSeq required_literals_union(const RequiredLiteralLimits& limits, RequiredLiteralSeq s1,
                                           RequiredLiteralSeq s2);

// The better of two sequences that each must match, both made inexact:
// a finite one over an infinite one, one without poisonous literals, a
// non-empty one, then the longer shortest literal, then (on a tie) `s2`
// only when `s1` has fewer literals.
RequiredLiteralSeq required_literals_choose(RequiredLiteralSeq s1, RequiredLiteralSeq s2);

// The inner literals worth a fast line regex, or none: only with a line
// terminator, only when `regex` is not led by a fast literal scan or the
// expression holds a Unicode word boundary, never for an alternation of
// literals, and only for a finite set of rare-enough literals (at most 3
// when one is a single byte, at most 64 otherwise).
std::optional<regex::syntax::hir::LiteralSeq> inner_literals_for_line_search(const regex::syntax::hir::Hir& hir,
                                                                            const RegexBackedConfig& config,
                                                                            const regex::meta::Regex& regex);

// The alternation of `literals` as a regex; none without literals.
platform::Result<std::optional<regex::meta::Regex>, RegexBackedError> build_fast_line_regex(
    const std::optional<regex::syntax::hir::LiteralSeq>& literals);

}  // namespace zk::regexmatcher
