// The searches of a dense DFA: leftmost forward, reverse and resumable
// overlapping over owned tables, forward and reverse over tables loaded
// from bytes, and their UTF-8 split retries.
//
// Each is an instance of the generic loops of search.h: the forward search
// in four copies (prefilter or not, earliest or not), the reverse search in
// two (earliest or not). A DFA never gives up; the only failures are a quit
// byte and an anchored mode whose start group was not built.
#pragma once

#include <optional>

#include "platform/result.h"
#include "regex/dfa/dense.h"
#include "regex/dfa/overlapping.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"

namespace zk::regex::dfa::dense {

using FindResult = platform::Result<std::optional<util::MatchEnd>, util::MatchError>;
using OverlapResult = platform::Result<void, util::MatchError>;

// The end of the leftmost match in `input`'s span (with the DFA's
// prefilter on unanchored inputs), or none.
FindResult find_fwd(const DFA& dfa, const util::SearchInput& input);
// The start of the match ending at the span end of a reverse DFA, or none.
FindResult find_rev(const DFA& dfa, const util::SearchInput& input);
// The next overlapping match after the one in `state`, left in `state`.
OverlapResult find_overlapping_fwd(const DFA& dfa, const util::SearchInput& input, OverlappingSearchState& state);

// `find_fwd` again from one byte on while `first`'s end splits a code point.
FindResult find_fwd_utf8(const DFA& dfa, const util::SearchInput& input, util::MatchEnd first);
// `find_rev` again with the span one byte shorter while `first`'s start
// splits a code point.
FindResult find_rev_utf8(const DFA& dfa, const util::SearchInput& input, util::MatchEnd first);
// `find_overlapping_fwd` resumed while the state's match splits a code
// point, for anchored inputs too (dropping the match there would hide a
// longer match of the same start).
OverlapResult find_overlapping_fwd_utf8(const DFA& dfa, const util::SearchInput& input,
                                        OverlappingSearchState& state);

// `find_fwd` followed by its retry when the DFA can match the empty string
// in UTF-8 mode.
FindResult find_fwd_checked(const DFA& dfa, const util::SearchInput& input);
// `find_rev` followed by its retry under the same condition.
FindResult find_rev_checked(const DFA& dfa, const util::SearchInput& input);

// The searches of a DFA loaded from bytes: their own copies of the loops,
// over the borrowed tables and never with a prefilter.
//
// The end of the leftmost match in `input`'s span, or none.
FindResult find_fwd_static(const DFA& dfa, const util::SearchInput& input);
// The start of the match ending at the span end of a reverse DFA, or none.
FindResult find_rev_static(const DFA& dfa, const util::SearchInput& input);
// `find_fwd_static` again from one byte on while `first`'s end splits a
// code point.
FindResult find_fwd_static_utf8(const DFA& dfa, const util::SearchInput& input, util::MatchEnd first);
// `find_rev_static` again with the span one byte shorter while `first`'s
// start splits a code point.
FindResult find_rev_static_utf8(const DFA& dfa, const util::SearchInput& input, util::MatchEnd first);

}  // namespace zk::regex::dfa::dense
