// The lazy DFA pair behind the Core strategy. The lazy DFA does not exist in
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

// The forward and reverse lazy DFA caches.
struct HybridCache {};

// The reverse-inner strategy's reverse lazy DFA cache.
struct ReverseHybridCache {};

class HybridEngine {
 public:
  using SearchResult = platform::Result<std::optional<util::PatternMatch>, util::MatchError>;
  using HalfResult = platform::Result<std::optional<util::MatchEnd>, util::MatchError>;
  using OverlapResult = platform::Result<void, util::MatchError>;

  // Forward scan, then a reverse scan for the start when needed.
  SearchResult try_search(HybridCache&, const util::SearchInput&) const { absent(); }
  // Forward scan only, with the UTF-8 split retry.
  HalfResult try_search_half_fwd(HybridCache&, const util::SearchInput&) const { absent(); }
  // Every pattern with a match in the span, into the set.
  OverlapResult try_which_overlapping_matches(HybridCache&, const util::SearchInput&, util::PatternSet&) const {
    absent();
  }

 private:
  [[noreturn]] static void absent() { platform::fatal_internal_error("lazy DFA searched while absent"); }
};

class Hybrid {
 public:
  // The lazy DFA pair over the forward and reverse NFA; absent for now.
  static Hybrid new_(const RegexInfo&, const std::optional<prefilter::Prefilter>&, const nfa::thompson::NFA&,
                     const nfa::thompson::NFA&) {
    return Hybrid();
  }

  const HybridEngine* get(const util::SearchInput&) const { return nullptr; }
  bool is_some() const { return false; }

  // The forward and reverse caches; none without an engine.
  std::optional<HybridCache> create_cache() const { return std::nullopt; }
  void reset_cache(HybridCache&) const {}

  void append_debug(std::string& out) const { out += "Hybrid(None)"; }
};

}  // namespace zk::regex::meta::wrappers
