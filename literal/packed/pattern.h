// The pattern store of the packed searchers: the literals by ID, their
// match-priority order, and the two length facts the searchers need.
//
// Patterns are added in ID order (0, 1, ...). Before searching, the store is
// given its match kind, which fixes `order`: leftmost-first keeps the order of
// addition, leftmost-longest puts longer patterns first (a stable sort, so
// equal lengths keep ascending IDs). Every searcher built over a store reports,
// among the patterns matching at one position, the first one in `order`.
// Immutable once shared by a built searcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "literal/util/primitives.h"
#include "platform/fatal.h"

namespace zk::literal::packed {

using util::PatternID;

// Which of several matches starting at the same leftmost position wins.
enum class MatchKind : std::uint8_t { LeftmostFirst, LeftmostLongest };

std::string_view match_kind_name(MatchKind kind);

class Patterns {
 public:
  // The store accepts at most this many patterns; the builder stops earlier.
  static constexpr std::size_t kMaxPatterns = 65536;

  Patterns() = default;

  // Adds a non-empty pattern under the next ID. An empty pattern or a store
  // already holding kMaxPatterns patterns is a broken invariant.
  void add(std::string_view bytes);
  // Back to the empty, leftmost-first store.
  void reset();
  // Sets the match kind and sorts `order` accordingly.
  void set_match_kind(MatchKind kind);

  std::size_t len() const { return by_id_.size(); }
  bool is_empty() const { return by_id_.empty(); }
  MatchKind match_kind() const { return kind_; }
  // The shortest pattern length (the largest 64-bit value while empty).
  std::uint64_t minimum_len() const { return minimum_len_; }
  std::uint64_t total_pattern_bytes() const { return total_pattern_bytes_; }
  // Pattern IDs in match-priority order.
  const std::vector<PatternID>& order() const { return order_; }
  const std::string& get(PatternID id) const { return by_id_[id]; }

  // Heap bytes: per-pattern bookkeeping plus the pattern bytes.
  std::uint64_t memory_usage() const;
  std::string debug() const;

 private:
  MatchKind kind_ = MatchKind::LeftmostFirst;
  std::vector<std::string> by_id_;
  std::vector<PatternID> order_;
  std::uint64_t minimum_len_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t total_pattern_bytes_ = 0;
};

// Whether the `len` bytes at `haystack` equal `pattern`. Short patterns are
// compared byte by byte; longer ones four bytes at a time, the last word
// ending exactly at the pattern's end (it may overlap the previous one).
inline bool bytes_equal(const std::uint8_t* pattern, const std::uint8_t* haystack,
                        std::size_t len) {
  if (len < 4) {
    switch (len) {
      case 0:
        return true;
      case 1:
        return pattern[0] == haystack[0];
      case 2:
        return pattern[0] == haystack[0] && pattern[1] == haystack[1];
      default:
        return pattern[0] == haystack[0] && pattern[1] == haystack[1] && pattern[2] == haystack[2];
    }
  }
  auto word = [](const std::uint8_t* at) {
    std::uint32_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  const std::uint8_t* last = pattern + (len - 4);
  while (pattern < last) {
    if (word(pattern) != word(haystack)) return false;
    pattern += 4;
    haystack += 4;
  }
  return word(last) == word(haystack - (pattern - last));
}

// Stops the program with a message naming a broken internal invariant.
using platform::fatal_internal_error;

// Lists bytes as decimal numbers in brackets, the debug form of byte strings.
std::string fmt_bytes(std::string_view bytes);

}  // namespace zk::literal::packed
