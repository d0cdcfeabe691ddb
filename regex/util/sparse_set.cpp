/*
 * Implements the parts of the sparse set kept out of the header: the stop for an insert that does
 * not fit, resizing, and the debug text.
 */
#include "regex/util/sparse_set.h"

#include "platform/fatal.h"

namespace zk::regex::util {

namespace detail {

void fatal_sparse_set_full(std::size_t len, std::size_t capacity, StateID id) {
  platform::fatal_internal_error(std::to_string(len) + " exceeds capacity of " + std::to_string(capacity) +
                                 " when inserting " + id.debug());
}

}  // namespace detail

void SparseSet::resize(std::size_t capacity) {
  if (capacity > StateID::kLimit) {
    platform::fatal_internal_error("sparse set capacity cannot exceed " + std::to_string(StateID::kLimit));
  }
  // Must accompany the resize: after shrinking, an old length could exceed `dense_` and iteration
  // would run past its end.
  clear();
  dense_.resize(capacity);
  sparse_.resize(capacity);
}

std::string SparseSet::debug() const {
  std::string out = "SparseSet([";
  for (std::size_t i = 0; i < len_; ++i) {
    if (i > 0) out += ", ";
    dense_[i].append_debug(out);
  }
  out += "])";
  return out;
}

}  // namespace zk::regex::util
