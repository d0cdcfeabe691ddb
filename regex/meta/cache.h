// `meta::Cache`: the scratch space of one search at a time, made by the
// strategy's `create_cache` and laid out for it: the capture slots of the
// fallback searches and one optional cache per engine kind. Parts that are
// absent are made by the first search that needs them, or stay absent when
// the strategy has no such engine.
//
// Owned by one thread during a search (the regex's pool hands it out) and
// reused from search to search, so the engines' working memory is
// allocated once per thread, not per search.
#pragma once

#include <cstddef>
#include <optional>

#include "regex/meta/wrappers/hybrid.h"
#include "regex/meta/wrappers/onepass.h"
#include "regex/meta/wrappers/reverse_hybrid.h"
#include "regex/nfa/backtrack.h"
#include "regex/nfa/pikevm.h"
#include "regex/util/captures.h"

namespace zk::regex::meta {

struct Cache {
  // Captures over `group_info` with every slot absent and every engine
  // cache absent.
  explicit Cache(util::GroupInfo group_info) : captures(std::move(group_info)) {}

  util::Captures captures;
  std::optional<nfa::pikevm::Cache> pikevm;
  std::optional<nfa::backtrack::Cache> backtrack;
  std::optional<wrappers::OnePassCache> onepass;
  std::optional<wrappers::HybridCache> hybrid;
  std::optional<wrappers::ReverseHybridCache> revhybrid;

  // Heap bytes held by the slots and the engine caches.
  std::size_t memory_usage() const {
    std::size_t bytes = captures.slots().size() * sizeof(util::Slot);
    if (pikevm) bytes += pikevm->memory_usage();
    if (backtrack) bytes += backtrack->memory_usage();
    if (onepass) bytes += onepass->memory_usage();
    if (hybrid) bytes += hybrid->memory_usage();
    if (revhybrid) bytes += revhybrid->memory_usage();
    return bytes;
  }
};

}  // namespace zk::regex::meta
