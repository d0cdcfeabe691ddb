// The dense DFA pair behind the Core strategy: a forward DFA that finds
// where the leftmost match ends, and a reverse DFA (anchored starts only)
// that finds where it starts.
//
// Built only for small NFAs (`dfa_state_limit` states, 30 by default) and
// within a quarter of `dfa_size_limit` for each of the determinisation and
// the DFA; any build failure leaves the wrapper absent, and the Core uses
// its other engines. The DFAs need no cache: the pair is immutable and
// shared by every search thread. Searches fail only on a quit byte (a
// non-ASCII byte under a Unicode word boundary), which the Core answers
// with its fallback engines.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/result.h"
#include "regex/dfa/dense.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/regex_info.h"
#include "regex/nfa/nfa.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/match_error.h"
#include "regex/util/pattern_set.h"

namespace zk::regex::meta::wrappers {

class DFAEngine {
 public:
  using SearchResult = platform::Result<std::optional<util::PatternMatch>, util::MatchError>;
  using HalfResult = platform::Result<std::optional<util::MatchEnd>, util::MatchError>;
  using OverlapResult = platform::Result<void, util::MatchError>;

  DFAEngine(dfa::dense::DFA forward, dfa::dense::DFA reverse, util::MatchKind match_kind)
      : forward_(std::move(forward)), reverse_(std::move(reverse)), match_kind_(match_kind) {}

  // The whole leftmost match: the forward scan for its end, then, unless
  // the search is anchored or the match empty at the span start, the
  // reverse scan for its start. A start the reverse scan cannot settle
  // (a UTF-8 split it drops) comes back as a GaveUp error for the fallback.
  SearchResult try_search(const util::SearchInput& input) const;
  // The forward scan only, with the UTF-8 split retry.
  HalfResult try_search_half_fwd(const util::SearchInput& input) const;
  // Every pattern with a match in the span, into the set. A leftmost-first
  // DFA that meets a match inside a code point has dropped the threads that
  // could match later; it stops with GaveUp for the fallback instead.
  OverlapResult try_which_overlapping_matches(const util::SearchInput& input, util::PatternSet& patterns) const;
  // Both DFAs' table bytes.
  std::size_t memory_usage() const { return forward_.memory_usage() + reverse_.memory_usage(); }

  const dfa::dense::DFA& forward() const { return forward_; }
  const dfa::dense::DFA& reverse() const { return reverse_; }

 private:
  dfa::dense::DFA forward_;
  dfa::dense::DFA reverse_;
  util::MatchKind match_kind_;
};

class DFA {
 public:
  DFA() = default;

  // The dense DFA pair when the `dfa` option is on and the forward NFA has
  // at most `dfa_state_limit` states; absent when either DFA fails to build.
  static DFA new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                  const nfa::thompson::NFA& forward, const nfa::thompson::NFA& reverse);

  // The engine whenever it exists; the DFAs apply no test to the input.
  const DFAEngine* get(const util::SearchInput&) const { return engine_.get(); }
  bool is_some() const { return engine_ != nullptr; }
  const DFAEngine* engine() const { return engine_.get(); }

  // "DFA(None)", or "DFA(Some(DFAEngine { forward: N states, reverse: M states }))".
  void append_debug(std::string& out) const;

 private:
  std::shared_ptr<const DFAEngine> engine_;
};

}  // namespace zk::regex::meta::wrappers
