// Sets of state IDs below a fixed capacity with constant-time insert,
// membership and clear, remembering insertion order: the state sets of the
// NFA simulations and of determinisation.
//
// `dense` holds the members in insertion order in its first `len` entries;
// `sparse` holds, at a member's index, its position in `dense`. A state is a
// member when its recorded position is below `len` and `dense` holds it
// there, so clearing only resets `len`: the vectors are never touched, and
// an engine can reuse one set per haystack byte without clearing memory.
// A set belongs to one search at a time (it lives in a search cache).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "regex/util/identifiers.h"

namespace zk::regex::util {

namespace detail {
[[noreturn]] void fatal_sparse_set_full(std::size_t len, std::size_t capacity, StateID id);
}  // namespace detail

class SparseSet {
 public:
  // An empty set for IDs below `capacity`. A capacity above 2,147,483,647
  // stops the program ("sparse set capacity cannot exceed 2147483647").
  explicit SparseSet(std::size_t capacity = 0) { resize(capacity); }

  // Empties the set and makes room for IDs below `capacity` (same stop).
  void resize(std::size_t capacity);

  // Adds `id`: false when it was already a member. Inserting into a full set
  // (or an ID not below the capacity) stops the program ("{len} exceeds
  // capacity of {capacity} when inserting {id}").
  bool insert(StateID id) {
    if (contains(id)) return false;
    const std::size_t index = len_;
    if (index >= dense_.size() || id.as_usize() >= sparse_.size()) {
      detail::fatal_sparse_set_full(len_, dense_.size(), id);
    }
    dense_[index] = id;
    sparse_[id.as_usize()] = StateID::new_unchecked(index);
    ++len_;
    return true;
  }

  // Whether `id` is a member (false for an ID not below the capacity).
  bool contains(StateID id) const {
    if (id.as_usize() >= sparse_.size()) return false;
    const std::size_t index = sparse_[id.as_usize()].as_usize();
    return index < len_ && dense_[index] == id;
  }

  // Empties the set in constant time.
  void clear() { len_ = 0; }

  std::size_t len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  std::size_t capacity() const { return dense_.size(); }

  // The members in insertion order.
  std::span<const StateID> iter() const { return {dense_.data(), len_}; }
  const StateID* begin() const { return dense_.data(); }
  const StateID* end() const { return dense_.data() + len_; }

  // The heap bytes of the two vectors.
  std::size_t memory_usage() const { return (dense_.size() + sparse_.size()) * sizeof(StateID); }

  // "SparseSet([StateID(3), StateID(1)])".
  std::string debug() const;

 private:
  std::vector<StateID> dense_;
  std::vector<StateID> sparse_;
  std::size_t len_ = 0;
};

// Two sets of one capacity, used alternately as the current and the next
// state set of a step; the owner swaps them between steps.
struct SparseSets {
  SparseSet current;
  SparseSet next;

  explicit SparseSets(std::size_t capacity = 0) : current(capacity), next(capacity) {}

  // Empties both and gives both room for IDs below `capacity`.
  void resize(std::size_t capacity) {
    current.resize(capacity);
    next.resize(capacity);
  }
  // Exchanges the current and the next set (no copying).
  void swap() { std::swap(current, next); }
  std::size_t memory_usage() const { return current.memory_usage() + next.memory_usage(); }
};

}  // namespace zk::regex::util
