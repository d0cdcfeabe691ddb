// Packing of the glob sets' literal maps into one open-addressing table.
#include "glob/literal_map.h"

#include <bit>

namespace zk::glob {

void LiteralMapBuilder::add(std::string_view key, std::size_t value) {
  // On a known key try_emplace changes nothing and returns the old position, so keys_ and values_
  // grow together and stay parallel. Adding the same value twice keeps both.
  auto [it, inserted] = index_.try_emplace(std::string(key), keys_.size());
  if (inserted) {
    keys_.emplace_back(key);
    values_.emplace_back();
  }
  values_[it->second].push_back(value);
}

LiteralMap LiteralMapBuilder::build() {
  LiteralMap map;
  map.len_ = keys_.size();
  if (keys_.empty()) return map;
  // A power of two lets the mask stand in for a modulo, and twice the key count leaves empty slots
  // that end each probe. Three keys get 8 slots, five get 16.
  const std::size_t capacity = std::bit_ceil(keys_.size() * 2 < 8 ? std::size_t{8} : keys_.size() * 2);
  map.slots_.resize(capacity);
  map.mask_ = capacity - 1;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const std::uint64_t hash = fnv1a_64(keys_[i]);
    // A slot counts as taken when values_len is not 0, which works because add() gives each key at
    // least one value.
    std::size_t at = hash & map.mask_;
    while (map.slots_[at].values_len != 0) at = (at + 1) & map.mask_;
    LiteralMap::Slot& slot = map.slots_[at];
    slot.hash = hash;
    // Positions are stored, not pointers, since both arenas may reallocate while later keys are
    // appended.
    slot.key_start = map.keys_.size();
    slot.key_len = keys_[i].size();
    slot.values_start = map.values_.size();
    slot.values_len = values_[i].size();
    map.keys_ += keys_[i];
    map.values_.insert(map.values_.end(), values_[i].begin(), values_[i].end());
  }
  index_.clear();
  keys_.clear();
  values_.clear();
  return map;
}

}  // namespace zk::glob
