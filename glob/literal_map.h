// A hash map from byte strings to lists of numbers (glob indices, or entry
// positions), as glob sets use it for whole paths, file names and
// extensions.
//
// Keys are hashed with 64-bit FNV-1a. The map is filled once through
// `LiteralMapBuilder`, then packed into one open-addressing table (linear
// probing, at most half full) over one byte arena of keys and one array of
// values, so that a lookup allocates nothing and touches a slot, the key's
// bytes and the value run. Values keep the order they were added in.
// Immutable after building; shared by all threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zk::glob {

// The 64-bit FNV-1a hash of `bytes`.
inline std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char b : bytes) {
    hash ^= static_cast<std::uint8_t>(b);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

class LiteralMap {
 public:
  // The values stored under `key`, in adding order; empty when none.
  std::span<const std::size_t> find(std::string_view key) const {
    if (slots_.empty()) return {};
    const std::uint64_t hash = fnv1a_64(key);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.values_len == 0) return {};
      if (slot.hash == hash && slot.key_len == key.size() &&
          std::string_view(keys_.data() + slot.key_start, slot.key_len) == key) {
        return std::span<const std::size_t>(values_.data() + slot.values_start, slot.values_len);
      }
    }
  }
  // The number of distinct keys.
  std::size_t len() const { return len_; }
  // Heap bytes of the table, keys and values.
  std::size_t memory_usage() const {
    return slots_.capacity() * sizeof(Slot) + keys_.capacity() + values_.capacity() * sizeof(std::size_t);
  }

 private:
  friend class LiteralMapBuilder;
  // An empty slot has no values.
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t key_start = 0;
    std::size_t key_len = 0;
    std::size_t values_start = 0;
    std::size_t values_len = 0;
  };

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::string keys_;
  std::vector<std::size_t> values_;
  std::size_t len_ = 0;
};

// Collects (key, value) pairs, then packs them into a `LiteralMap`.
class LiteralMapBuilder {
 public:
  // Appends `value` to the list under `key`.
  void add(std::string_view key, std::size_t value);
  bool is_empty() const { return keys_.empty(); }
  // The packed map; the builder is left empty.
  LiteralMap build();

 private:
  std::unordered_map<std::string, std::size_t> index_;  // key -> position in keys_
  std::vector<std::string> keys_;
  std::vector<std::vector<std::size_t>> values_;
};

}  // namespace zk::glob
