// The one-pass DFA behind the Core strategy: built when the `onepass`
// option is on and the patterns have an explicit capture group or a Unicode
// word boundary (where the other engines are slow or give up), over the
// forward NFA with the regex's match kind, a start state per pattern, its
// byte-class option and the one-pass size limit. An NFA that is not one-pass,
// or a DFA over the limit, leaves the engine absent.
//
// `get` admits only the requests the engine serves without failing: anchored
// ones, or any when the NFA is anchored at its start by itself.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "regex/meta/regex_info.h"
#include "regex/nfa/nfa.h"
#include "regex/nfa/onepass.h"
#include "regex/util/captures.h"
#include "regex/util/input.h"

namespace zk::regex::meta::wrappers {

// The one-pass DFA's scratch: its explicit slots.
using OnePassCache = nfa::onepass::Cache;

class OnePassEngine {
 public:
  explicit OnePassEngine(nfa::onepass::DFA dfa) : dfa_(std::move(dfa)) {}

  const nfa::onepass::DFA& dfa() const { return dfa_; }

  // The anchored match of `input` with its groups in `slots` under the slot
  // widening rule. Only for requests `OnePass::get` admitted: an engine
  // error is a broken invariant.
  std::optional<util::PatternID> search_slots(OnePassCache& cache, const util::SearchInput& input,
                                              std::span<util::Slot> slots) const;
  // Bytes of its transition and start tables.
  std::size_t memory_usage() const { return dfa_.memory_usage(); }

 private:
  nfa::onepass::DFA dfa_;
};

class OnePass {
 public:
  // The one-pass DFA of `nfa` when `info` asks for one and it builds;
  // absent otherwise.
  static OnePass new_(const RegexInfo& info, const nfa::thompson::NFA& nfa);

  // The engine when it exists and `input` is anchored (or the NFA always
  // is); null otherwise.
  const OnePassEngine* get(const util::SearchInput& input) const {
    if (!engine_) return nullptr;
    if (!input.anchored().is_anchored() && !engine_->dfa().nfa().is_always_start_anchored()) return nullptr;
    return &*engine_;
  }
  bool is_some() const { return engine_.has_value(); }
  const OnePassEngine* engine() const { return engine_ ? &*engine_ : nullptr; }

  // A cache with every explicit slot of the NFA; none without an engine.
  std::optional<OnePassCache> create_cache() const;
  // Resizes the cache's explicit slots to the NFA's, all empty; nothing
  // without an engine.
  void reset_cache(std::optional<OnePassCache>& cache) const;

  // "OnePass(None)" or "OnePass(Some(OnePassEngine(onepass::DFA(...))))".
  void append_debug(std::string& out) const;

 private:
  std::optional<OnePassEngine> engine_;
};

}  // namespace zk::regex::meta::wrappers
