// The lazy DFA's searches: a forward scan that reports where a match ends,
// a reverse scan (over a DFA of the reverse NFA) that reports where it
// starts, a resumable forward overlapping scan that reports every match end
// with every pattern matching there, and the UTF-8 split retries over them.
//
// The loops walk the haystack byte by byte through the cache's transition
// table; an unrolled fast loop takes four transitions per round with one
// comparison each, and only tagged states (match, start, dead, quit,
// unknown) leave it. Unknown transitions are determinised on the spot; the
// prefilter skips ahead whenever the search is back in a start state.
// Matches show one byte late (a state entered on the byte at `at` reports a
// match ending at `at`), so every scan ends with one transition past its
// span: the next byte, or the end of input. A search fails with Quit at a
// quit byte and GaveUp when the cache gives up, so the caller can fall back
// to another engine; every search leaves the cache consistent.
#pragma once

#include <optional>

#include "platform/result.h"
#include "regex/dfa/overlapping.h"
#include "regex/hybrid/cache.h"
#include "regex/hybrid/dfa.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"

namespace zk::regex::hybrid {

using dfa::OverlappingSearchState;

using SearchResult = platform::Result<std::optional<util::MatchEnd>, util::MatchError>;
using OverlappingResult = platform::Result<void, util::MatchError>;
using StartResult = platform::Result<LazyStateID, util::MatchError>;

// The start state of a forward search from `at`, chosen by the byte before
// `at`: a quit byte there fails with Quit at `at` - 1, a cache that gives up
// fails with GaveUp at `at`.
StartResult start_state_fwd(const DFA& dfa, Cache& cache, const util::SearchInput& input, std::size_t at);
// The start state of a reverse search ending at `end`, chosen by the byte at
// `end`: a quit byte or a cache that gives up fails at `end`.
StartResult start_state_rev(const DFA& dfa, Cache& cache, const util::SearchInput& input, std::size_t end);

// The leftmost match's end (leftmost-first), or the first match end seen
// with the earliest flag; none when nothing matches.
SearchResult find_fwd(const DFA& dfa, Cache& cache, const util::SearchInput& input);

// Over a reverse DFA: the start of the match ending at the span end (the
// leftmost start under the DFA's match kind), or the first start seen with
// the earliest flag.
SearchResult find_rev(const DFA& dfa, Cache& cache, const util::SearchInput& input);

// One step of an overlapping search: the next match end with one pattern in
// the state's current match, or none there when the search is over. The
// state starts empty and is passed back unchanged between calls.
OverlappingResult find_overlapping_fwd(const DFA& dfa, Cache& cache, const util::SearchInput& input,
                                       OverlappingSearchState& state);

// After a match of `find_fwd`: drops or retries a match that ends inside a
// UTF-8 encoded character (for NFAs in UTF-8 mode that match empty).
SearchResult find_fwd_utf8(const DFA& dfa, Cache& cache, const util::SearchInput& input, util::MatchEnd first);
// The same after a match of `find_rev`, whose offset is a start.
SearchResult find_rev_utf8(const DFA& dfa, Cache& cache, const util::SearchInput& input, util::MatchEnd first);
// The same for the state's current match after `find_overlapping_fwd`.
OverlappingResult find_overlapping_fwd_utf8(const util::SearchInput& input, OverlappingSearchState& state,
                                            const DFA& dfa, Cache& cache);

}  // namespace zk::regex::hybrid
