// `Accelerators`: the needle bytes of a DFA's accelerated states, and the
// byte searches that skip ahead with them.
//
// A state that loops on itself for every byte but one to three "needles"
// can be left only on a needle, so a search in that state jumps straight to
// the next needle with the vectorised byte search. The table is 32-bit
// words: word 0 the number of accelerators, then one 8-byte entry per
// accelerated state in ID order (byte 0 the needle count, bytes 1-3 the
// needles, bytes 4-7 zero). The skips are bounded by the caller's range, so
// they never read outside the span being searched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "regex/dfa/word_table.h"

namespace zk::regex::dfa {

class Accelerators {
 public:
  // An empty table: only the count 0.
  Accelerators() { words_.push_back(0); }
  // A table viewing `bytes` in place: the count word and 8 bytes per entry
  // (the caller has checked the length).
  static Accelerators borrow(std::span<const std::uint8_t> bytes) {
    Accelerators accels;
    accels.words_ = WordTable<std::uint32_t>::borrow(bytes);
    return accels;
  }

  // The number of accelerators.
  std::size_t len() const { return words_[0]; }
  // The needle count stored in entry `index` (below `len`).
  std::size_t needle_count(std::size_t index) const { return entry(index)[0]; }
  // The needles of accelerator `index` (below `len`): 1 to 3 bytes.
  std::span<const std::uint8_t> needles(std::size_t index) const {
    const std::uint8_t* at = entry(index);
    return {at + 1, at[0]};
  }
  // Appends an accelerator for `needles` (1 to 3 bytes) and counts it.
  void add(std::span<const std::uint8_t> needles);

  // The table's 32-bit words.
  WordSpan<std::uint32_t> words() const { return words_.view(); }
  std::size_t memory_usage() const { return words_.size() * sizeof(std::uint32_t); }
  void shrink_to_fit() { words_.shrink_to_fit(); }

  bool operator==(const Accelerators&) const = default;

 private:
  const std::uint8_t* entry(std::size_t index) const { return words_.view().bytes().data() + 4 + 8 * index; }

  WordTable<std::uint32_t> words_;
};

// The first position of a needle in [`at`, `end`) of `haystack`, or none.
// An empty needle list stops the program ("cannot find with empty needles").
std::optional<std::size_t> find_needle_fwd(std::span<const std::uint8_t> needles, std::span<const std::uint8_t> haystack,
                                           std::size_t at, std::size_t end);
// The last position of a needle in [`start`, `at`) of `haystack`, or none.
std::optional<std::size_t> find_needle_rev(std::span<const std::uint8_t> needles, std::span<const std::uint8_t> haystack,
                                           std::size_t start, std::size_t at);

}  // namespace zk::regex::dfa
