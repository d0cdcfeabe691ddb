// The reverse-inner strategy's own reverse dense DFA, over the reverse NFA of
// the part of the pattern before its inner literal: under the All kind, so
// it finds the leftmost start, with anchored start states only (its scans
// are always anchored), none per pattern, and no acceleration, prefilter or
// minimisation. Built only when the `dfa` option is on and the NFA has at
// most `dfa_state_limit` states, within half of `dfa_size_limit` for each of
// the determinisation and the DFA; any build failure leaves it absent.
//
// Needs no cache: immutable and shared by every search thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "regex/dfa/dense.h"
#include "regex/meta/regex_info.h"
#include "regex/meta/stop_at.h"
#include "regex/nfa/nfa.h"
#include "regex/util/input.h"

namespace zk::regex::meta::wrappers {

class ReverseDFAEngine {
 public:
  explicit ReverseDFAEngine(dfa::dense::DFA dfa) : dfa_(std::move(dfa)) {}

  // The limited reverse scan from the span end (the input is anchored):
  // the leftmost match start, reading no byte below `min_start`.
  LimitedResult try_search_half_rev_limited(const util::SearchInput& input, std::size_t min_start) const {
    return dense::find_rev_limited(dfa_, input, min_start);
  }

  const dfa::dense::DFA& reverse() const { return dfa_; }
  // The DFA's table bytes.
  std::size_t memory_usage() const { return dfa_.memory_usage(); }

 private:
  dfa::dense::DFA dfa_;
};

class ReverseDFA {
 public:
  // Absent.
  ReverseDFA() = default;

  // The reverse dense DFA when the options allow it and it builds.
  static ReverseDFA new_(const RegexInfo& info, const nfa::thompson::NFA& reverse);

  // The engine whenever it exists; no test of the input.
  const ReverseDFAEngine* get(const util::SearchInput&) const { return engine_.get(); }
  const ReverseDFAEngine* engine() const { return engine_.get(); }
  bool is_some() const { return engine_ != nullptr; }

  // "ReverseDFA(None)" or "ReverseDFA(Some(ReverseDFAEngine(N states)))".
  void append_debug(std::string& out) const;

 private:
  std::shared_ptr<const ReverseDFAEngine> engine_;
};

}  // namespace zk::regex::meta::wrappers
