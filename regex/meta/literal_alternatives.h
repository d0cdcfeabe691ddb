// The plain-literal-alternation test of the strategy choice: a single
// pattern that is nothing but an alternation of at least 3,000 literals is
// answered by one Aho-Corasick automaton over those literals, without any
// regex engine.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "regex/meta/regex_info.h"
#include "regex/syntax/hir/hir.h"

namespace zk::regex::meta {

// The fewest branches for which the literal alternation is worth an
// automaton of its own; below it the other strategies serve.
inline constexpr std::size_t kMinPlainLiteralAlternatives = 3000;

// The branches of the one pattern of `hirs` as byte strings, in order, when
// there is exactly one pattern, without look-around or explicit groups,
// marked as an alternation of literals, the match kind is not All, its HIR is
// an alternation, and it has at least 3,000 branches; none otherwise.
std::optional<std::vector<std::string>> plain_literal_alternatives(const RegexInfo& info,
                                                                   std::span<const syntax::hir::Hir* const> hirs);

// The most needles the case-folded reading gives in all, per branch: past
// them the automaton is not worth building.
inline constexpr std::size_t kMaxFoldedNeedlesPerBranch = 4;

// The branches of a case-insensitive list of words, as needles to be matched
// with ASCII letters in either case: under the same conditions as
// `plain_literal_alternatives`, except the mark, when every branch is a
// literal, a class or a concatenation of both in which every ASCII letter
// stands in a class together with its other case (as case folding makes
// them) and literals hold no ASCII letter. A class's other members (the
// Kelvin sign beside k and K, a digit beside a letter pair) each give a
// variant of the branch, so the needles of a branch match exactly the texts
// the branch matches; a branch's needles stand together in branch order, so
// the leftmost-first match over the needles is that over the branches. None
// otherwise, or past the needle bound above.
std::optional<std::vector<std::string>> case_folded_literal_alternatives(
    const RegexInfo& info, std::span<const syntax::hir::Hir* const> hirs);

}  // namespace zk::regex::meta
