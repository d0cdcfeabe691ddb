// The dense DFA pair behind the Core strategy. Dense DFAs do not exist in
// this tree yet, so the wrapper is always absent and the Core falls through
// to its other engines; the Core's steps are written against this
// interface, and the engine plugs in behind it unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/fatal.h"
#include "platform/result.h"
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

  // Forward scan, then a reverse scan for the start when needed.
  SearchResult try_search(const util::SearchInput&) const { absent(); }
  // Forward scan only, with the UTF-8 split retry.
  HalfResult try_search_half_fwd(const util::SearchInput&) const { absent(); }
  // Every pattern with a match in the span, into the set.
  OverlapResult try_which_overlapping_matches(const util::SearchInput&, util::PatternSet&) const { absent(); }
  // Heap bytes of both DFAs.
  std::size_t memory_usage() const { return 0; }

 private:
  [[noreturn]] static void absent() { platform::fatal_internal_error("dense DFA searched while absent"); }
};

class DFA {
 public:
  // The dense DFA pair when the forward NFA is small enough; absent for now.
  static DFA new_(const RegexInfo&, const std::optional<prefilter::Prefilter>&, const nfa::thompson::NFA&,
                  const nfa::thompson::NFA&) {
    return DFA();
  }

  const DFAEngine* get(const util::SearchInput&) const { return nullptr; }
  bool is_some() const { return false; }
  const DFAEngine* engine() const { return nullptr; }

  void append_debug(std::string& out) const { out += "DFA(None)"; }
};

}  // namespace zk::regex::meta::wrappers
