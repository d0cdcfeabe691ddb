// `meta::Regex`: the one regex object of the system, and the front door of
// every search.
//
// A regex is built once by a `meta::Builder` and never changes. It holds a
// shared inner part (the chosen strategy and the pattern facts) and a pool
// of per-thread search caches of its own. Each search first runs a cheap
// impossible-input test (the regex's start and end anchors and its length
// bounds against the span), which answers "no match" without touching the
// pool; otherwise it takes a cache, calls one strategy operation and gives
// the cache back before returning. No search fails.
//
// A regex may be searched from any number of threads at once; `clone` gives
// a handle sharing everything but the pool, so that each worker's searches
// use caches of their own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "regex/meta/cache.h"
#include "regex/meta/regex_info.h"
#include "regex/meta/strategy.h"
#include "regex/util/captures.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/pattern_set.h"
#include "regex/util/pool.h"

namespace zk::regex::meta {

// What a regex and its clones share.
struct RegexInner {
  StrategyHandle strategy;
  RegexInfo info;
};

// The pool's creation function: a new cache laid out by the strategy.
class CacheCreator {
 public:
  CacheCreator(StrategyHandle strategy, std::atomic<std::size_t>* created)
      : strategy_(std::move(strategy)), created_(created) {}
  Cache operator()() const {
    created_->fetch_add(1, std::memory_order_relaxed);
    return strategy_->create_cache();
  }

 private:
  StrategyHandle strategy_;
  std::atomic<std::size_t>* created_;
};

using CachePool = util::Pool<Cache, CacheCreator>;

class Regex {
 public:
  // A regex answering through `strategy`, with a new, empty pool.
  Regex(StrategyHandle strategy, RegexInfo info);

  Regex(Regex&&) noexcept = default;
  Regex& operator=(Regex&&) noexcept = default;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // A handle sharing this regex's strategy and facts, with a new, empty
  // pool of its own.
  Regex clone() const { return Regex(inner_); }

  // The leftmost match in the span.
  std::optional<util::PatternMatch> search(const util::SearchInput& input) const;
  // The pattern and end of the leftmost match (with `earliest`, possibly of
  // the first match found).
  std::optional<util::MatchEnd> find_end_for_searcher(const util::SearchInput& input) const;
  // On a match, its groups' offsets written into `slots` (as many as fit)
  // and its pattern.
  std::optional<util::PatternID> search_slots(const util::SearchInput& input, std::span<util::Slot> slots) const;
  // Whether the regex matches anywhere in `haystack`.
  bool is_match_for_globset(std::span<const std::uint8_t> haystack) const;
  // A set from `sets`, cleared, then filled with every pattern that matches
  // anywhere in `haystack`; the caller releases the handle to give it back.
  template <class CreateFn>
  util::PoolGuard<util::PatternSet, CreateFn> which_patterns_match_for_globset(
      std::span<const std::uint8_t> haystack, util::Pool<util::PatternSet, CreateFn>& sets) const {
    util::PoolGuard<util::PatternSet, CreateFn> set = sets.get();
    set->clear();
    const util::SearchInput input(haystack);
    if (is_impossible(input, false)) return set;
    CachePool::Guard cache = pool().get();
    inner_->strategy->which_overlapping_matches(*cache, input, *set);
    cache.release();
    return set;
  }

  // An empty capture record for this regex: every slot of its groups.
  util::Captures create_captures() const { return util::Captures(inner_->strategy->group_info()); }

  const RegexInfo& info() const { return inner_->info; }
  // The strategy every search goes through.
  const Strategy& strategy() const { return *inner_->strategy; }
  const util::GroupInfo& group_info() const { return inner_->strategy->group_info(); }
  std::size_t pattern_len() const { return inner_->info.pattern_len(); }
  // The strategy's name, whether its searches are led by a fast literal
  // scan, and its heap bytes.
  std::string strategy_name() const { return inner_->strategy->name(); }
  bool is_accelerated() const { return inner_->strategy->is_accelerated(); }
  std::size_t memory_usage() const { return inner_->strategy->memory_usage(); }
  // How many caches this regex's pool has made.
  std::size_t caches_created() const { return pool_box_->created.load(std::memory_order_relaxed); }

  // Whether `input` cannot hold a match by the anchors and length bounds
  // of the patterns (and, when `captures_rule` is set, because no capture
  // group is kept).
  bool is_impossible(const util::SearchInput& input, bool captures_rule) const;

 private:
  struct PoolBox {
    PoolBox(std::size_t stacks, const StrategyHandle& strategy)
        : pool(stacks, CacheCreator(strategy, &created)) {}
    std::atomic<std::size_t> created{0};
    CachePool pool;
  };

  explicit Regex(std::shared_ptr<const RegexInner> inner);

  CachePool& pool() const { return pool_box_->pool; }

  std::shared_ptr<const RegexInner> inner_;
  std::unique_ptr<PoolBox> pool_box_;
};

}  // namespace zk::regex::meta
