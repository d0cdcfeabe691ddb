// `Strategy`: the one interface through which a meta regex answers every
// search. A strategy is chosen once per regex (a literal search alone, or
// the `Core` over the regex engines) and shared read-only by the regex, its
// clones and the cache creators of their pools; everything a search changes
// lives in the caller's `meta::Cache`.
//
// The twelve operations below, in this order, are the whole contract. No
// search fails: a DFA that stops early is retried inside the strategy with
// engines that cannot fail. Searches honour the input's span, anchored mode
// and earliest flag. One virtual call per search; the loops below it are
// direct.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/fatal.h"
#include "regex/meta/cache.h"
#include "regex/util/captures.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/pattern_set.h"

namespace zk::regex::meta {

class Strategy {
 public:
  virtual ~Strategy() = default;

  // 1. The type name and its fields by name.
  virtual void append_debug(std::string& out) const = 0;
  // 2. The strategy's name: "core", "prefilter memmem", ...
  virtual std::string name() const = 0;
  // 3. The capture groups of every pattern.
  virtual const util::GroupInfo& group_info() const = 0;
  // 4. A new cache laid out for this strategy.
  virtual Cache create_cache() const = 0;
  // 5. Makes `cache` fit this strategy again, reusing its memory.
  virtual void reset_cache(Cache& cache) const = 0;
  // 6. Whether searches are led by a literal scan believed to be fast.
  virtual bool is_accelerated() const = 0;
  // 7. Heap bytes of the strategy's own structures (no cache).
  virtual std::size_t memory_usage() const = 0;
  // 8. The leftmost match in the span by the regex's match kind.
  virtual std::optional<util::PatternMatch> search(Cache& cache, const util::SearchInput& input) const = 0;
  // 9. The pattern and end of the match `search` reports; with `earliest`,
  // possibly the end of the first match state met.
  virtual std::optional<util::MatchEnd> search_half(Cache& cache, const util::SearchInput& input) const = 0;
  // 10. Whether the span holds a match.
  virtual bool is_match(Cache& cache, const util::SearchInput& input) const = 0;
  // 11. On a match, the matching pattern's group offsets written into
  // `slots` as far as the list reaches, and the pattern.
  virtual std::optional<util::PatternID> search_slots(Cache& cache, const util::SearchInput& input,
                                                      std::span<util::Slot> slots) const = 0;
  // 12. Adds every pattern with a match in the span to `patterns`; the
  // patterns already there stay.
  virtual void which_overlapping_matches(Cache& cache, const util::SearchInput& input,
                                         util::PatternSet& patterns) const = 0;

  std::string debug() const {
    std::string out;
    append_debug(out);
    return out;
  }
};

// The shared, thread-safe handle of a chosen strategy.
using StrategyHandle = std::shared_ptr<const Strategy>;

// Writes the match `m` into slots 2p and 2p + 1 of `slots`, as far as the
// list reaches.
inline void write_match_slots(const util::PatternMatch& m, std::span<util::Slot> slots) {
  const std::size_t at = 2 * m.pattern().as_usize();
  if (at < slots.size()) slots[at] = util::slot_of(m.start());
  if (at + 1 < slots.size()) slots[at + 1] = util::slot_of(m.end());
}

// The answer of a slot search from the whole match `m` alone: its slots
// written as above and its pattern, or none without a match.
inline std::optional<util::PatternID> slots_of_match(const std::optional<util::PatternMatch>& m,
                                                     std::span<util::Slot> slots) {
  if (!m) return std::nullopt;
  write_match_slots(*m, slots);
  return m->pattern();
}

// `total` + `bytes` for the memory accounts of the strategies; a sum past
// the largest size, which no real structure reaches, stops the program.
inline std::size_t add_memory_usage(std::size_t total, std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - total) {
    platform::fatal_internal_error("a strategy's memory usage overflows");
  }
  return total + bytes;
}

}  // namespace zk::regex::meta
