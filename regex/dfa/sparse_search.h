// The search of a sparse DFA over its serialised bytes: leftmost forward,
// with its UTF-8 split retry.
//
// An instance of the generic forward loop of search.h in two copies
// (earliest or not), without a prefilter: a loaded DFA has none, so the loop
// never asks for a universal start state either. Each transition decodes
// the state's record; the only failures are a quit byte and an anchored mode
// whose start group is not in the table.
#pragma once

#include <optional>

#include "platform/result.h"
#include "regex/dfa/sparse.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"

namespace zk::regex::dfa::sparse {

using FindResult = platform::Result<std::optional<util::MatchEnd>, util::MatchError>;

// The end of the leftmost match in `input`'s span, or none.
FindResult find_fwd_static(const DFA& dfa, const util::SearchInput& input);
// `find_fwd_static` again from one byte on while `first`'s end splits a
// code point.
FindResult find_fwd_static_utf8(const DFA& dfa, const util::SearchInput& input, util::MatchEnd first);
// `find_fwd_static` followed by its retry when the DFA can match the empty
// string in UTF-8 mode.
FindResult find_fwd_static_checked(const DFA& dfa, const util::SearchInput& input);

}  // namespace zk::regex::dfa::sparse
