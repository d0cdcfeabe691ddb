/*
 * Keeps membership as bits in 64-bit words, pattern p at bit p % 64 of word p / 64, beside a
 * running count. insert goes through try_insert, which updates both together, and clear resets
 * both. Iteration, and debug through it, steps from one set bit to the next with next_member,
 * where the capacity stands for the end.
 */
#include "regex/util/pattern_set.h"

#include <algorithm>

#include "platform/fatal.h"

namespace zk::regex::util {

std::string PatternSetInsertError::debug() const {
  std::string out = "PatternSetInsertError { attempted: ";
  attempted.append_debug(out);
  out += ", capacity: " + std::to_string(capacity) + " }";
  return out;
}

PatternSet::PatternSet(std::size_t capacity) : capacity_(capacity) {
  if (capacity > PatternID::kLimit) {
    platform::fatal_internal_error("pattern set capacity exceeds limit of " + std::to_string(PatternID::kLimit));
  }
  // Rounds up to whole words: a capacity of 65 needs two, a capacity of 0 none.
  which_.assign((capacity + 63) / 64, 0);
}

platform::Result<bool, PatternSetInsertError> PatternSet::try_insert(PatternID pattern) {
  const std::size_t index = pattern.as_usize();
  if (index >= capacity_) return platform::make_err(PatternSetInsertError{pattern, capacity_});
  std::uint64_t& word = which_[index / 64];
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  // A duplicate leaves before the count moves, so len_ stays equal to the number of set bits.
  if (word & bit) return false;
  word |= bit;
  ++len_;
  return true;
}

bool PatternSet::insert(PatternID pattern) {
  auto inserted = try_insert(pattern);
  if (!inserted.ok()) {
    platform::fatal_internal_error("PatternSet should have sufficient capacity: " + inserted.error().debug());
  }
  return inserted.value();
}

void PatternSet::clear() {
  std::fill(which_.begin(), which_.end(), 0);
  len_ = 0;
}

std::size_t PatternSet::next_member(std::size_t from) const {
  if (from >= capacity_) return capacity_;
  std::size_t word_index = from / 64;
  // Hides members below `from`: for 70, word 1 is searched from bit 6 up.
  std::uint64_t word = which_[word_index] & (~std::uint64_t{0} << (from % 64));
  while (word == 0) {
    if (++word_index == which_.size()) return capacity_;
    word = which_[word_index];
  }
  // The loop ends only on a nonzero word, which __builtin_ctzll requires, as its result for 0 is
  // undefined.
  return word_index * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
}

std::string PatternSet::debug() const {
  std::string out = "PatternSet { len: " + std::to_string(len_) + ", capacity: " + std::to_string(capacity_) +
                    ", which: [";
  bool first = true;
  for (PatternID pid : iter()) {
    if (!first) out += ", ";
    first = false;
    out += std::to_string(pid.as_usize());
  }
  out += "] }";
  return out;
}

}  // namespace zk::regex::util
