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

}  // namespace zk::regex::meta
