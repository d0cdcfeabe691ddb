// `choose_strategy`: the one decision of a meta regex's build, how every
// later search will be answered.
//
// In order: a regex anchored at the start of the haystack gets no prefilter
// and no literal extraction; an explicit prefilter in the options is used as
// given; otherwise the prefix literals are extracted once. A single
// leftmost-first pattern without groups or look-around whose prefix
// literals are all exact is answered by a literal searcher alone, and so is
// a single plain alternation of at least 3,000 literals (by Aho-Corasick);
// no NFA is compiled for either. Everything else gets the `Core` with the
// prefix prefilter, when one can be chosen. Only an NFA compilation error
// fails the choice.
#pragma once

#include <span>

#include "platform/result.h"
#include "regex/meta/build_error.h"
#include "regex/meta/regex_info.h"
#include "regex/meta/strategy.h"
#include "regex/syntax/hir/hir.h"

namespace zk::regex::meta {

// The strategy for `hirs` (one per pattern, in pattern order) described by
// `info`; it keeps a reference to `info`, not to the HIRs.
platform::Result<StrategyHandle, BuildError> choose_strategy(const RegexInfo& info,
                                                            std::span<const syntax::hir::Hir* const> hirs);

}  // namespace zk::regex::meta
