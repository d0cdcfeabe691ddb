// The haystacks of a single-threaded walk, in walk order.
//
// `WalkHaystackIter` steps the walk and hands every result to the haystack
// builder, which reports errors and drops what is not searched; it yields
// the first haystack the builder gives. It has no upper bound to report
// until the walk ends. Used by one thread.
#pragma once

#include <utility>

#include "core/haystack.h"
#include "ignore/walk.h"

namespace zk::core {

class WalkHaystackIter final : public HaystackIterator {
 public:
  // Steps `walk`, each result through `builder`.
  WalkHaystackIter(ignore::DirWalk walk, HaystackBuilder builder) : walk_(std::move(walk)), builder_(builder) {}

  std::optional<Haystack> next() override {
    while (std::optional<ignore::WalkResult> result = walk_.next()) {
      if (std::optional<Haystack> haystack = builder_.build_from_walk_result(std::move(*result))) return haystack;
    }
    return std::nullopt;
  }
  SizeHint size_hint() const override { return {0, std::nullopt}; }

 private:
  ignore::DirWalk walk_;
  HaystackBuilder builder_;
};

}  // namespace zk::core
