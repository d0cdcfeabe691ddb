// The one-pass DFA behind the Core strategy. The engine itself does not
// exist in this tree yet, so the wrapper is always absent: `get` admits no
// request and no cache part is made. The Core is written against this
// interface, and the engine plugs in behind it unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "platform/fatal.h"
#include "regex/meta/regex_info.h"
#include "regex/nfa/nfa.h"
#include "regex/util/captures.h"
#include "regex/util/input.h"

namespace zk::regex::meta::wrappers {

// The one-pass DFA's scratch: its explicit slots.
struct OnePassCache {
  std::size_t explicit_slot_len = 0;
};

class OnePassEngine {
 public:
  // Capture search of an anchored request. Never reached while the engine
  // is absent.
  std::optional<util::PatternID> search_slots(OnePassCache&, const util::SearchInput&,
                                              std::span<util::Slot>) const {
    platform::fatal_internal_error("one-pass engine searched while absent");
  }
  // Bytes of its transition and start tables.
  std::size_t memory_usage() const { return 0; }
};

class OnePass {
 public:
  // The one-pass DFA of `nfa` when `info` allows one; absent for now.
  static OnePass new_(const RegexInfo&, const nfa::thompson::NFA&) { return OnePass(); }

  // The engine when it exists and `input` is anchored (or the NFA always
  // is); null otherwise.
  const OnePassEngine* get(const util::SearchInput&) const { return nullptr; }
  bool is_some() const { return false; }
  const OnePassEngine* engine() const { return nullptr; }

  // A cache for the engine; none without one.
  std::optional<OnePassCache> create_cache() const { return std::nullopt; }
  // Resizes the cache's explicit slots; nothing without an engine.
  void reset_cache(std::optional<OnePassCache>&) const {}

  void append_debug(std::string& out) const { out += "OnePass(None)"; }
};

}  // namespace zk::regex::meta::wrappers
